// A processor on this computer's loopback interface, for trying the application by hand:
//   vlr_processor_sim [port] [seconds]
// Listens on 127.0.0.1 (port 10055 unless given), answers the processor protocol from a value table and
// prints every command it receives. It runs until it is stopped (Ctrl-C), or for the seconds given (0: until
// stopped), and says when it stops.
#include "ProcessorSimulator.h"

#include "SimulatorProgram.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const quint16 port = args.size() > 1 ? quint16(args.at(1).toUShort()) : quint16(10055);
    const int seconds = SimulatorProgram::seconds(args, 2);

    ProcessorSimulator processor;
    processor.setLifetime(seconds * 1000);
    processor.setValue("\"Gain 1\">1", "-20.0");
    processor.setValue("\"Gain 1\">2", "F");
    processor.setValue("\"Gain 2\">1", "-10.0");
    processor.setValue("\"Gain 2\">2", "O");
    if (!processor.listen(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    QObject::connect(&processor, &ProcessorSimulator::commandReceived, [](const QByteArray& command) {
        std::printf("%s\n", command.trimmed().constData());
        std::fflush(stdout);
    });
    std::printf("processor listening on 127.0.0.1:%u %s\n", unsigned(processor.port()),
                qPrintable(SimulatorProgram::duration(seconds)));
    std::fflush(stdout);
    return SimulatorProgram::run(application, QStringLiteral("processor"), seconds);
}
