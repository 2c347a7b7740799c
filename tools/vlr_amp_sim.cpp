// An amplifier of the JSON line on this computer's loopback interface, for trying the application by hand:
//   vlr_amp_sim [--healthy] [port] [seconds]
// Listens on 127.0.0.1 (port 80 unless given: the amplifiers' own port, which needs the right to bind it),
// answers the status reads and REST polls on "/am", streams meters and slows on "/socket.io", and prints
// every request's client id and whether its credential was accepted. It runs until it is stopped (Ctrl-C), or
// for the seconds given (0: until stopped), and says when it stops. Its readings report faults on purpose, so
// that the dashboard's alarm rows can be seen; --healthy streams an amplifier with nothing wrong instead.
#include "KvexAmpSimulator.h"

#include "SimulatorProgram.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList args = application.arguments();
    const bool healthy = args.removeAll(QStringLiteral("--healthy")) > 0;
    const quint16 port = args.size() > 1 ? quint16(args.at(1).toUShort()) : quint16(80);
    const int seconds = SimulatorProgram::seconds(args, 2);

    KvexAmpSimulator amplifier;
    amplifier.setLifetime(seconds * 1000);
    if (healthy) {
        amplifier.setMeters(KvexAmpSimulator::healthyMeters());
        amplifier.setSlows(KvexAmpSimulator::healthySlows());
    }
    if (!amplifier.listen(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    QObject::connect(&amplifier, &KvexAmpSimulator::requestReceived, [](const QString& clientId, bool authorized) {
        std::printf("POST /am %s%s\n", qPrintable(clientId), authorized ? "" : " (credential refused)");
        std::fflush(stdout);
    });
    QObject::connect(&amplifier, &KvexAmpSimulator::webSocketOpened, [](const QString& path) {
        std::printf("WebSocket %s\n", qPrintable(path));
        std::fflush(stdout);
    });
    std::printf("amplifier listening on 127.0.0.1:%u %s\n", unsigned(amplifier.port()),
                qPrintable(SimulatorProgram::duration(seconds)));
    if (healthy)
        std::printf("reporting a healthy amplifier: no fault, warning, clip or limit\n");
    else
        std::printf("reporting a faulty amplifier on purpose (power-supply undervoltage, fan, channel 1 thermal "
                    "limiter, channel 2 in energy-save standby, channel 3 pilot-tone voltage, clip and limit); "
                    "--healthy reports none\n");
    std::fflush(stdout);
    return SimulatorProgram::run(application, QStringLiteral("amplifier"), seconds);
}
