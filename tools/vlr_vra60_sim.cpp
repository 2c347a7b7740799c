// A VRA60 loudspeaker array on this computer's loopback interface, for trying the dashboard by hand:
//   vlr_vra60_sim [port] [seconds] [module count]
// Answers the array's query protocol over UDP on 127.0.0.1 (port 49494 unless given) and stops by itself
// after the given time (300 s unless given).
#include "Vra60Simulator.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const quint16 port = args.size() > 1 ? quint16(args.at(1).toUShort()) : quint16(49494);
    const int seconds = args.size() > 2 ? qBound(1, args.at(2).toInt(), 3600) : 300;

    Vra60Simulator array;
    array.setLifetime(seconds * 1000);
    if (args.size() > 3)
        array.moduleCount = args.at(3);
    if (!array.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "cannot bind 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("array answering on 127.0.0.1:%u for %d s\n", unsigned(array.port()), seconds);
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    return application.exec();
}
