// Writes PNGs of the device-status dashboard with simulated devices on the loopback interface:
//   vlr_dashboard_shot <out.png> [details.png]
// Two loudspeaker arrays (one healthy, one with a warm module) and one amplifier (with the simulator's faults)
// answer on 127.0.0.1; the dashboard opens as the panel header's dashboard icon opens it, runs its cycles, and
// the first page (and, if asked, the arrays' details page) is drawn offscreen.
#include "DashboardRig.h"
#include "DashboardScene.h"

#include <QApplication>
#include <QImage>
#include <QtCore/qtestsupport_core.h>
#include <cstdio>

namespace {
bool save(QQuickWindow& window, const QString& path)
{
    const QImage image = window.grabWindow();
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vlr_dashboard_shot <out.png> [details.png]\n");
        return 2;
    }

    DashboardTest::ArrayRig stageLeft(QStringLiteral("Stage left"));
    DashboardTest::ArrayRig stageRight(QStringLiteral("Stage right"));
    stageRight.sim.moduleCount = QStringLiteral("2");
    stageRight.sim.temperatures[1][0] = QStringLiteral("88");
    DashboardTest::AmplifierRig stageAmp(QStringLiteral("Stage amp"));
    if (!stageAmp.waitForTelemetry())
        std::fprintf(stderr, "the amplifier sent no telemetry in time\n");
    QList<DeviceStatusInterfaceObject*> devices{stageLeft.record, stageRight.record, stageAmp.record};

    DashboardTest::Scene scene(1280, 800);
    bool completed = false;
    QObject::connect(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted,
                     [&completed] { completed = true; });
    scene.dialog.doModal(devices);
    if (!QTest::qWaitFor([&completed] { return completed; }, 20000))
        std::fprintf(stderr, "the devices did not all answer in time\n");
    QTest::qWait(500);
    if (!save(scene.window, args.at(1)))
        return 1;

    if (args.size() > 2) {
        if (QObject* root = scene.root())
            QMetaObject::invokeMethod(root, "openDetails", Q_ARG(QVariant, QStringLiteral("VRA60")));
        QTest::qWait(500);
        if (!save(scene.window, args.at(2)))
            return 1;
    }
    return 0;
}
