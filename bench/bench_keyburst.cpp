// Keys that queue at the main window: the user clicked the bare tool bar (the window itself holds the keyboard) and
// types a burst of letters while the program is busy. Each is the panel's: the program hands the panel's scene the
// keyboard as it reads them, and gives the scene the keys once it holds it. Figures, for each burst, from the moment
// the program reads the first key until the scene has the last one: the X requests the program sends, the time that
// takes, and the slowest round trip another X client (one of the benchmark's own) has to the X server meanwhile.
//
// It needs an X server and xdotool, whose keys come through the X server as the user's do:
//   scripts/on-virtual-screen.sh <build>/bench/bench_keyburst                   10 bursts of 200 keys
//   scripts/on-virtual-screen.sh <build>/bench/bench_keyburst --bursts 5 --keys 100
// (BUILD_DIR=<build> names the build folder for the script.)
//
// The program prints figures; it never fails because a machine is slow.
#include "BenchSupport.h"
#include "TestSupport.h"

#include "MainWindow.h"
#include "VQmlFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QtTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using Bench::num;
using Bench::say;

namespace {

constexpr int DefaultBursts = 10;
constexpr int DefaultKeys = 200;
constexpr int StepLimitMs = 20000;
constexpr int BurstLimitMs = 60000;
// After the user's hands stop and before the program reads what they typed: the X server has handled every key.
constexpr int TypedMs = 200;
// Between bursts, for whatever the last one left to draw.
constexpr int SettleMs = 300;

// Where the pointer rests while keys are typed: the bare screen, beside every window.
const QPoint BareScreen(1250, 1000);

xcb_connection_t* programsConnection()
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

// The sequence number of the program's next request: a request of no effect, counted itself.
quint32 nextRequest(xcb_connection_t* connection)
{
    const quint32 sequence = xcb_no_operation(connection).sequence;
    xcb_flush(connection);
    return sequence + 1;
}

// The keys the scene receives.
class SceneKeys : public QObject
{
public:
    explicit SceneKeys(QWindow* scene) { scene->installEventFilter(this); }
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_A)
            ++presses;
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_A)
            ++releases;
        return false;
    }
};

// Another X client's round trips, asked one after the other on a thread and a connection of its own while it runs:
// how long the X server kept it waiting at most.
class OtherClient
{
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto start = std::chrono::steady_clock::now();
                std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
                const auto took =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                m_slowestMs = std::max(m_slowestMs.load(), took);
                ++m_trips;
            }
        });
    }
    ~OtherClient()
    {
        stop();
        xcb_disconnect(m_connection);
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double slowestMs() const { return m_slowestMs; }
    int trips() const { return m_trips; }

private:
    xcb_connection_t* m_connection;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_slowestMs{0.0};
    std::atomic<int> m_trips{0};
};

struct Burst
{
    double ms = 0.0;
    double requests = 0.0;
    double slowestTripMs = 0.0;
};

// One burst of count letters typed at the window itself; why it could not be measured, or "".
QString burst(MainWindow& window, SceneKeys& scene, int count, Burst& figures)
{
    // The window itself holds the keyboard, as after the user's click on the bare tool bar; the pointer rests on the
    // bare screen, where X gives no window of the program's a key by itself.
    xcb_connection_t* connection = programsConnection();
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, int16_t(BareScreen.x()), int16_t(BareScreen.y()));
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
    if (!Bench::waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, StepLimitMs))
        return QStringLiteral("the window itself did not take the keyboard");
    Bench::pause(SettleMs);

    // Typed while the program is busy: every key waits at the window itself.
    const int pressesBefore = scene.presses;
    const int releasesBefore = scene.releases;
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
    for (int i = 0; i < count; ++i)
        keys << QStringLiteral("a");
    // Its end is waited for without a turn of the event loop.
    if (const int status = QProcess::execute(QStringLiteral("xdotool"), keys); status != 0)
        return QStringLiteral("xdotool ended with %1").arg(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(TypedMs));

    OtherClient other;
    const quint32 first = nextRequest(connection);
    QElapsedTimer clock;
    clock.start();
    const bool arrived = Bench::waitUntil(
        [&] { return scene.presses - pressesBefore >= count && scene.releases - releasesBefore >= count; },
        BurstLimitMs, 0);
    figures.ms = double(clock.nsecsElapsed()) / 1e6;
    // The request that marks the end is not the program's.
    figures.requests = double(nextRequest(connection) - first - 1);
    other.stop();
    figures.slowestTripMs = other.slowestMs();
    if (!arrived) {
        return QStringLiteral("the panel had %1 of %2 presses and %3 releases after %4 s")
            .arg(scene.presses - pressesBefore)
            .arg(count)
            .arg(scene.releases - releasesBefore)
            .arg(BurstLimitMs / 1000);
    }
    return QString();
}

int run(int bursts, int count)
{
    if (!programsConnection()) {
        say(QStringLiteral("bench_keyburst: no X server (run it through scripts/on-virtual-screen.sh)"));
        return 1;
    }
    MainWindow window;
    if (!Bench::showDesign(window, QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz"))
        || !QTest::qWaitForWindowExposed(window.getFrame())) {
        say(QStringLiteral("bench_keyburst: the main window did not show"));
        return 1;
    }
    SceneKeys scene(window.getFrame());
    say(QStringLiteral("bench_keyburst: %1 bursts of %2 keys (each pressed and released) typed at the main window "
                       "while the program is busy, from the first key read to the last one at the panel")
            .arg(bursts)
            .arg(count));
    QList<double> times;
    QList<double> requests;
    QList<double> trips;
    for (int i = 1; i <= bursts; ++i) {
        Burst figures;
        if (const QString fault = burst(window, scene, count, figures); !fault.isEmpty()) {
            say(QStringLiteral("bench_keyburst: burst %1: %2").arg(i).arg(fault));
            return 1;
        }
        say(QStringLiteral("  burst %1: %2 ms, %3 X requests, another client's slowest round trip %4 ms")
                .arg(i)
                .arg(num(figures.ms, 1))
                .arg(figures.requests)
                .arg(num(figures.slowestTripMs, 2)));
        times << figures.ms;
        requests << figures.requests;
        trips << figures.slowestTripMs;
    }
    say(QStringLiteral("  median: %1 ms (fastest %2 ms), %3 X requests (fewest %4, most %5), another client's slowest "
                       "round trip %6 ms")
            .arg(num(Bench::percentile(times, 0.5), 1))
            .arg(num(Bench::percentile(times, 0.0), 1))
            .arg(Bench::percentile(requests, 0.5))
            .arg(Bench::percentile(requests, 0.0))
            .arg(Bench::percentile(requests, 1.0))
            .arg(num(Bench::percentile(trips, 0.5), 2)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The keys come through a real X server, as the user's do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    VlrTest::prepareEnvironment();
    QApplication app(argc, argv);
    Bench::quietLog();
    const QStringList args = QCoreApplication::arguments();
    const auto option = [&args](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : fallback;
    };
    return run(option("--bursts", DefaultBursts), option("--keys", DefaultKeys));
}
