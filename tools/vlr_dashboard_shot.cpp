// Writes PNGs of the device-status dashboard with simulated devices on the loopback interface:
//   vlr_dashboard_shot [--size WIDTHxHEIGHT] <out.png> [arrays.png [amps.png]]
// Two loudspeaker arrays (one healthy, one with a warm module) and one amplifier (with the simulator's faults)
// answer on 127.0.0.1; the dashboard opens as the panel header's dashboard icon opens it, runs its cycles, and
// the first page (and, if asked, the arrays' and the amplifiers' details pages) is drawn offscreen, in a
// window of the given size (1280x800 unless given). In a window too narrow for the split view the first card
// of a details page is unfolded, so that its rows show.
#include "DashboardRig.h"
#include "DashboardScene.h"
#include "DeviceStatusProxyListModel.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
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

// Opens a family's details page; in a narrow window its first card unfolds.
void openDetails(DashboardTest::Scene& scene, const QString& family)
{
    QObject* root = scene.root();
    if (!root)
        return;
    // Back to the first page first, as a user goes from one family to the other.
    QMetaObject::invokeMethod(root, "back");
    QTest::qWait(100);
    QMetaObject::invokeMethod(root, "openDetails", Q_ARG(QVariant, family));
    QTest::qWait(300);
    if (scene.window.width() <= 768) {
        DeviceStatusProxyListModel* proxy = scene.dialog.getProxyModel();
        if (proxy->rowCount() > 0)
            proxy->updateCollapsePropertyForIndex(proxy->index(0, 0));
    }
    QTest::qWait(500);
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    QSize size(1280, 800);
    if (args.size() >= 2 && args.first() == QLatin1String("--size")) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,4})x(\\d{2,4})$"));
        const QRegularExpressionMatch match = pattern.match(args.at(1));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "the size reads WIDTHxHEIGHT, 10 to 9999 pixels each, e.g. 284x565\n");
            return 2;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        args = args.mid(2);
    }
    if (args.isEmpty() || args.size() > 3 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: vlr_dashboard_shot [--size WIDTHxHEIGHT] <out.png> [arrays.png [amps.png]]\n");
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

    DashboardTest::Scene scene(size.width(), size.height());
    bool completed = false;
    QObject::connect(&scene.dialog, &DQmlDeviceStatusDialog::deviceListReloadingCompleted,
                     [&completed] { completed = true; });
    scene.dialog.doModal(devices);
    if (!QTest::qWaitFor([&completed] { return completed; }, 20000))
        std::fprintf(stderr, "the devices did not all answer in time\n");
    QTest::qWait(500);
    if (!save(scene.window, args.at(0)))
        return 1;

    const QStringList families{QStringLiteral("VRA60"), QStringLiteral("KVEX")};
    for (int i = 1; i < args.size(); ++i) {
        openDetails(scene, families.at(i - 1));
        if (!save(scene.window, args.at(i)))
            return 1;
    }
    return 0;
}
