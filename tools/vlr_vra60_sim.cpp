// A VRA60 loudspeaker array on this computer's loopback interface, for trying the dashboard by hand:
//   vlr_vra60_sim [port] [seconds] [module count]
// Answers the array's query protocol over UDP on 127.0.0.1 (port 49494 unless given). It runs until it is
// stopped (Ctrl-C), or for the seconds given (0: until stopped), and says when it stops.
#include "Vra60Simulator.h"

#include "SimulatorProgram.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const quint16 port = args.size() > 1 ? quint16(args.at(1).toUShort()) : quint16(49494);
    const int seconds = SimulatorProgram::seconds(args, 2);

    Vra60Simulator array;
    array.setLifetime(seconds * 1000);
    if (args.size() > 3)
        array.moduleCount = args.at(3);
    if (!array.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "cannot bind 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("array answering on 127.0.0.1:%u %s\n", unsigned(array.port()),
                qPrintable(SimulatorProgram::duration(seconds)));
    std::fflush(stdout);
    return SimulatorProgram::run(application, QStringLiteral("array"), seconds);
}
