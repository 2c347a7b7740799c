// A long run online: the application keeps a design online against two loopback processors, a loopback
// amplifier of the JSON line and a loopback loudspeaker array while each device goes through every fault its
// simulator can show: the processors' nine, the amplifier's HTTP faults, WebSocket close and abort, stalled
// telemetry, slow replies, a changed credential, a reconnect with socket.io handshake packets, garbled frames
// and a poll reply with a channel out of range, and the array's silence, NACK, NACK BUSY, garbage and answers
// from another address. The faults of the three devices are interleaved in one fixed order (each device's
// faults spread evenly over it); a fixed seed picks the processor of a processor fault, how long each fault
// lasts (0.2 to 1 s; an amplifier or array fault also until the dashboard cycle it meets has ended), and
// whether the user closes the dashboard before that cycle ends. After each fault comes a normal phase in
// which the device must show a new value of its own: a processor on its fader, the amplifier and the array on
// their rows of the device-status dashboard, which the user opens from the tool bar during their fault (so
// its cycle meets the fault), refreshes until the values show, and closes again.
//
// Afterwards every control and dashboard row must show its device's value, the indicator must be green, each
// processor link must be one socket with nothing left in its queues, the amplifier must have no request in
// flight and one WebSocket, and the array's client no query queued or awaiting its answer.
//
// VLR_SOAK_SECONDS sets the length (default 120). One pass of the schedule (32 faults) takes 40 to 55 s in the
// sanitizer build, so 120 s runs every fault once or twice; a run of 120 s or more always finishes its first
// pass (a loaded machine may make it overrun a little). A shorter run stops when its time is up with the
// faults it reached (40 s reach about 30 of them, always faults of all three devices: the first four phases
// hold one of each) and makes the same end checks. The sanitizer build reports any leak at exit.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DQmlDeviceStatusDialog.h"
#include "DesignWriter.h"
#include "DeviceStatusDeviceFeatureListModel.h"
#include "DeviceStatusDeviceListModel.h"
#include "DeviceStatusInterfaceObject.h"
#include "HChassis.h"
#include "HRoot.h"
#include "IComposite.h"
#include "IKvexEndpoint.h"
#include "ITcpClient.h"
#include "IUDPClient.h"
#include "IWebSocketClient.h"
#include "KvexAmpSimulator.h"
#include "MainWindow.h"
#include "PKVEXProtocol.h"
#include "PVRA60Protocol.h"
#include "ProcessorSimulator.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "Vra60Simulator.h"
#include "WButton.h"
#include "WSlider.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QQmlContext>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

using namespace DesignWriter;
using namespace WidgetTest;

namespace {

constexpr int kRacks = 2;
// A silent amplifier fails its request after this long (instead of the 10 s a user waits), so that the
// whole schedule fits in two minutes.
constexpr int kAmplifierTimeoutMs = 2000;
// How long a device may take to show its value again after a fault.
constexpr int kRecoveryMs = 30000;

QByteArray projectNodes(quint16 arrayPort)
{
    QByteArray nodes = "<ProjectInfo><Facility name=\"Soak\"/></ProjectInfo><Nodes>";
    for (int rack = 1; rack <= kRacks; ++rack) {
        nodes += QStringLiteral(R"xml(<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="QDX-20 (Rack %1)"/><Property name="label" value="Rack %1"/>
<Property name="nodeID" value="%1"/><Property name="deviceType" value="QDX-20"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="isMainQDX" value="%2"/></Node>
<Node className="Quorvan.Forgel.Nodes.Gain" typeNumber="0"><Property name="title" value="Gain"/>
<Property name="label" value="Gain %1"/><Property name="nodeID" value="7"/></Node>
)xml")
                     .arg(rack)
                     .arg(rack == 1 ? "True" : "False")
                     .toUtf8();
    }
    // After the processors' blocks, so that those stay with their processor.
    nodes += QStringLiteral(R"xml(<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="KVEX330"/><Property name="label" value="Soak Amp"/>
<Property name="nodeID" value="3"/><Property name="deviceType" value="KVEX330"/>
<Property name="ipAddress" value="127.0.0.1"/></Node>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60 (Soak)"/><Property name="label" value="Soak Array"/>
<Property name="nodeID" value="4"/><Property name="ipAddress" value="127.0.0.1"/>
<Property name="serialPortNumber" value="%1"/></Node>
)xml")
                 .arg(arrayPort)
                 .toUtf8();
    return nodes + "</Nodes>";
}

// One panel: on each rack a fader on parameter 1 and a mute button on parameter 2 of its gain block.
QByteArray panels(const QList<quint16>& ports)
{
    QString connections;
    QString controls;
    for (int rack = 1; rack <= kRacks; ++rack) {
        connections += QStringLiteral(
                           "<Connection name=\"Chassis|||%1\"><Property name=\"attributes\"><ipaddress>127.0.0.1"
                           "</ipaddress><serialport>%2</serialport></Property></Connection>")
                           .arg(rack)
                           .arg(ports.at(rack - 1));
        const int x = (rack - 1) * 150;
        controls += QStringLiteral(R"xml(<Control name="Level" type="Slider">
<block>Gain %1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>%3</id><connection>Chassis|||%1</connection>
<Property name="widget"><slider><x>%2</x><y>30</y><width>25</width><height>320</height><id>%5</id></slider></Property>
<Property name="attributes"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum><step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct></range></Property>
</Control>
<Control name="Mute" type="Button">
<block>Gain %1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory><id>%4</id><connection>Chassis|||%1</connection>
<Property name="widget"><button><x>%2</x><y>390</y><width>75</width><height>30</height><action>alternating</action><title>Mute</title></button></Property>
<Property name="attributes"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform><struct>1</struct></list></Property>
</Control>
)xml")
                        .arg(rack)
                        .arg(x)
                        .arg(rack * 100 + 1)
                        .arg(rack * 100 + 2)
                        .arg(rack * 1000 + 11);
    }
    return QStringLiteral(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Connections>%1</Connections>
<Scenes><Scene name="Main"><Panels><Panel name="Page 1" type="complete"><Controls>%2</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml")
        .arg(connections, controls)
        .toUtf8();
}

QString levelKey(int rack)
{
    return QStringLiteral("\"Gain %1\">1").arg(rack);
}
QString muteKey(int rack)
{
    return QStringLiteral("\"Gain %1\">2").arg(rack);
}

// What a phase does to one processor.
enum class Fault { Silent, SplitReply, DisconnectMidReply, AbortMidReply, Garbage, NakAll, Gone, Reset, Closed };
const QList<Fault> kFaults = {Fault::Silent, Fault::SplitReply, Fault::DisconnectMidReply, Fault::AbortMidReply,
                              Fault::Garbage, Fault::NakAll, Fault::Gone, Fault::Reset, Fault::Closed};

const char* faultName(Fault fault)
{
    static const char* const names[] = {"silent", "split replies", "disconnect mid-reply", "abort mid-reply",
                                        "garbage", "NAK to all", "gone", "reset", "closed"};
    return names[int(fault)];
}

// What a phase does to the amplifier: switched on at the start of the phase, off at its end.
struct AmplifierFault
{
    const char* name;
    std::function<void(KvexAmpSimulator&)> start;
    std::function<void(KvexAmpSimulator&)> end;
    // The user opens the dashboard only once the application has seen the WebSocket go (its request then
    // reopens it); otherwise the drop meets a request already waiting for telemetry.
    bool afterDrop = false;
};

QList<AmplifierFault> amplifierFaults()
{
    using Http = KvexAmpSimulator::HttpFault;
    QList<AmplifierFault> faults;
    const QList<QPair<Http, const char*>> http = {
        {Http::Silent, "HTTP silent"},
        {Http::NonJson, "HTTP not JSON"},
        {Http::JsonArray, "HTTP JSON array"},
        {Http::EmptyBody, "HTTP empty body"},
        {Http::ServerError, "HTTP 500"},
        {Http::CloseMidResponse, "HTTP closed mid-response"},
        {Http::NoPrefix, "HTTP client id without prefix"},
        {Http::UnknownRequestId, "HTTP unknown request id"},
        {Http::EmptyValues, "HTTP empty values"},
        {Http::PayloadString, "HTTP payload a string"}};
    for (const auto& [fault, name] : http) {
        const Http kind = fault;
        faults.append({name, [kind](KvexAmpSimulator& amp) { amp.setHttpFault(kind); },
                       [](KvexAmpSimulator& amp) { amp.setHttpFault(Http::None); }});
    }
    const auto nothing = [](KvexAmpSimulator&) {};
    faults.append({"WebSocket closed", [](KvexAmpSimulator& amp) { amp.disconnectClients(1001, false); }, nothing,
                   true});
    faults.append({"WebSocket aborted", [](KvexAmpSimulator& amp) { amp.disconnectClients(1001, true); }, nothing});
    faults.append({"telemetry stalled", [](KvexAmpSimulator& amp) { amp.setStreaming(false); },
                   [](KvexAmpSimulator& amp) { amp.setStreaming(true); }});
    faults.append({"slow HTTP replies", [](KvexAmpSimulator& amp) { amp.setReplyDelay(kAmplifierTimeoutMs / 4); },
                   [](KvexAmpSimulator& amp) { amp.setReplyDelay(0); }});
    faults.append({"credential changed", [](KvexAmpSimulator& amp) { amp.setCredential("soak", "changed"); },
                   [](KvexAmpSimulator& amp) { amp.useSettingsCredential(); }});
    // A reconnect that begins with the socket.io handshake packets, which the client must pass over.
    faults.append({"socket.io handshake",
                   [](KvexAmpSimulator& amp) {
                       amp.setSendHandshake(true);
                       amp.disconnectClients(1000, false);
                   },
                   [](KvexAmpSimulator& amp) { amp.setSendHandshake(false); }, true});
    faults.append({"garbled frames",
                   [](KvexAmpSimulator& amp) {
                       amp.sendRaw(QStringLiteral("42[\"slows\",{\"payload\":"));
                       amp.sendRaw(QStringLiteral("42[\"meters\",{\"payload\":{\"readings\":{\"meters\":[]}}}]"));
                       amp.sendRaw(QStringLiteral("42[\"slows\",{\"payload\":{\"readings\":{\"slows\":7}}}]"));
                       amp.sendRaw(QStringLiteral("not a frame"));
                   },
                   nothing});
    faults.append({"poll reply with a channel out of range",
                   [](KvexAmpSimulator& amp) {
                       const QString id = QStringLiteral(
                           "/Device/Audio/Presets/Live/OutputProcess/Channels/Channel-2000000000/Gain/Value");
                       amp.setExtraPollValues(QJsonArray{QJsonObject{
                           {QStringLiteral("id"), id},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("floatValue"), 1.0}}}}});
                   },
                   [](KvexAmpSimulator& amp) { amp.setExtraPollValues(QJsonArray()); }});
    return faults;
}

// What a phase does to the loudspeaker array.
struct ArrayFault
{
    const char* name;
    Vra60Simulator::Fault fault;
    int count;
};

const QList<ArrayFault> kArrayFaults = {{"silent", Vra60Simulator::Fault::Silent, 1 << 30},
                                        {"NACK", Vra60Simulator::Fault::Nack, 1 << 30},
                                        {"NACK BUSY twice", Vra60Simulator::Fault::NackBusy, 2},
                                        {"garbage", Vra60Simulator::Fault::Garbage, 1 << 30},
                                        {"answers from another address", Vra60Simulator::Fault::OtherSender, 1 << 30}};

enum class Device { Processor, Amplifier, Array };

struct Step
{
    Device device;
    int fault; // index in the device's list
};

// The faults of all devices in one order: each device's faults spread evenly over the schedule, so that any
// stretch of it exercises every device.
QList<Step> schedule(int processorFaults, int amplifierFaults, int arrayFaults)
{
    struct Placed
    {
        double at;
        Step step;
    };
    QList<Placed> placed;
    const QList<QPair<Device, int>> devices = {
        {Device::Processor, processorFaults}, {Device::Amplifier, amplifierFaults}, {Device::Array, arrayFaults}};
    for (const auto& [device, count] : devices) {
        for (int i = 0; i < count; ++i)
            placed.append({(i + 0.5) / count, {device, i}});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
    QList<Step> steps;
    for (const Placed& p : std::as_const(placed))
        steps.append(p.step);
    return steps;
}

// The amplifier's slow telemetry with both sensors of its first two channels at this temperature.
QJsonObject slowsAt(int celsius)
{
    QJsonObject slows = KvexAmpSimulator::defaultSlows();
    QJsonArray ampli = slows.value(QStringLiteral("ampli")).toArray();
    ampli[0] = QJsonObject{{QStringLiteral("temp_ch_a_peak"), double(celsius)},
                           {QStringLiteral("temp_ch_b_peak"), double(celsius)}};
    slows.insert(QStringLiteral("ampli"), ampli);
    return slows;
}

// Backup strategy of a source as the amplifier stores it, and its name on the dashboard.
struct BackupMode
{
    bool enable;
    bool pilotTone;
    bool customThreshold;
    const char* shown;
};
const BackupMode kBackupModes[] = {
    {false, false, false, "Force"}, {true, true, false, "PilotTone"}, {true, false, true, "SignalPresence"}};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    QStringList m_dialogs;

    static QString indicator(MainWindow& window)
    {
        return window.getModel()->getInterfaceProperty("connectInd").toString();
    }

    // Starts a fault on a processor; ended by endFault.
    static void startFault(ProcessorSimulator& sim, Fault fault)
    {
        switch (fault) {
        case Fault::Silent: sim.setFault(ProcessorSimulator::Fault::Silent); break;
        case Fault::SplitReply: sim.setFault(ProcessorSimulator::Fault::SplitReply); break;
        case Fault::DisconnectMidReply: sim.setFault(ProcessorSimulator::Fault::DisconnectMidReply); break;
        case Fault::AbortMidReply: sim.setFault(ProcessorSimulator::Fault::AbortMidReply); break;
        case Fault::Garbage: sim.setFault(ProcessorSimulator::Fault::Garbage); break;
        case Fault::NakAll: sim.setFault(ProcessorSimulator::Fault::NakAll); break;
        case Fault::Gone: sim.refuse(); break;
        case Fault::Reset: sim.dropClients(true); break;
        case Fault::Closed: sim.dropClients(false); break;
        }
    }

    static void endFault(ProcessorSimulator& sim, Fault fault)
    {
        sim.setFault(ProcessorSimulator::Fault::None);
        if (fault == Fault::Gone)
            sim.resume();
    }

    // --- the dashboard, as the user drives it --------------------------------------------------------------

    QQuickWindow* m_scene = nullptr;

    QQuickItem* visibleItem(const QString& name) const
    {
        QQuickItem* item = findItem(m_scene->contentItem(), name);
        return item && item->isVisible() && item->width() > 0 ? item : nullptr;
    }

    void click(QQuickItem* item) const
    {
        QTest::mouseClick(m_scene, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(item));
    }

    DQmlDeviceStatusDialog* dashboard() const
    {
        QQuickItem* root = visibleItem(QStringLiteral("deviceStatusRoot"));
        QQmlContext* context = root ? qmlContext(root) : nullptr;
        if (!context)
            return nullptr;
        return qobject_cast<DQmlDeviceStatusDialog*>(
            context->contextProperty(QStringLiteral("deviceStatusController")).value<QObject*>());
    }

    // A click on the tool bar's icon; true once the dashboard shows and its first cycle runs or ran.
    bool openDashboard() const
    {
        QQuickItem* icon = nullptr;
        if (!QTest::qWaitFor([&] { return (icon = visibleItem(QStringLiteral("dashboardIcon"))) != nullptr; }, 10000))
            return false;
        click(icon);
        return QTest::qWaitFor([this] { return dashboard() != nullptr; }, 10000);
    }

    // A click on its Close button; true once the view has gone.
    bool closeDashboard() const
    {
        QQuickItem* close = visibleItem(QStringLiteral("closeButton"));
        if (!close)
            return false;
        QPointer<QQuickItem> root = visibleItem(QStringLiteral("deviceStatusRoot"));
        click(close);
        return QTest::qWaitFor([&] { return !root; }, 10000);
    }

    bool waitForCycleEnd(int ms) const
    {
        return QTest::qWaitFor([this] { DQmlDeviceStatusDialog* d = dashboard(); return d && !d->getIsReloading(); },
                               ms);
    }

    // The value of the first row of that name on the card of a device of that type, as the dashboard lists it.
    QString shownValue(int deviceType, const QString& rowName) const
    {
        DQmlDeviceStatusDialog* controller = dashboard();
        if (!controller)
            return QString();
        const QAbstractItemModel* devices = controller->getDeviceListModel();
        for (int r = 0; r < devices->rowCount(); ++r) {
            const QModelIndex device = devices->index(r, 0);
            if (device.data(DeviceStatusDeviceListModel::EnumDeviceTypeRole).toInt() != deviceType)
                continue;
            auto* rows = qobject_cast<QAbstractItemModel*>(
                device.data(DeviceStatusDeviceListModel::ChildModelRole).value<QObject*>());
            for (int i = 0; rows && i < rows->rowCount(); ++i) {
                const QModelIndex row = rows->index(i, 0);
                if (row.data(DeviceStatusDeviceFeatureListModel::DisplayNameRole).toString() == rowName)
                    return row.data(DeviceStatusDeviceFeatureListModel::DisplayValueRole).toString();
            }
        }
        return QString();
    }

    // Every row of every card, for a failure's message.
    QString shownCards() const
    {
        DQmlDeviceStatusDialog* controller = dashboard();
        if (!controller)
            return QStringLiteral("(no dashboard)");
        QStringList lines;
        const QAbstractItemModel* devices = controller->getDeviceListModel();
        for (int r = 0; r < devices->rowCount(); ++r) {
            const QModelIndex device = devices->index(r, 0);
            lines << device.data(DeviceStatusDeviceListModel::DisplayTitleRole).toString() + QStringLiteral(": ") +
                         device.data(DeviceStatusDeviceListModel::NetworkStateRole).toString();
            auto* rows = qobject_cast<QAbstractItemModel*>(
                device.data(DeviceStatusDeviceListModel::ChildModelRole).value<QObject*>());
            for (int i = 0; rows && i < rows->rowCount(); ++i) {
                const QModelIndex row = rows->index(i, 0);
                const QString name = row.data(DeviceStatusDeviceFeatureListModel::DisplayNameRole).toString();
                const QString value = row.data(DeviceStatusDeviceFeatureListModel::DisplayValueRole).toString();
                lines << QStringLiteral("  ") + name + QStringLiteral(" = ") + value;
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Refreshes (the "Refresh now" button) until the dashboard shows what is expected; false after ms.
    bool refreshUntilShown(const std::function<bool()>& shows, int ms) const
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (!waitForCycleEnd(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            if (shows())
                return true;
            // What its "Refresh now" button does (the narrow window of this design cuts the button off).
            if (DQmlDeviceStatusDialog* controller = dashboard())
                controller->refreshDataNow();
            wait(100);
        }
        return false;
    }

private slots:
    void init()
    {
        UDialogs::setHandler([this](const UDialogs::Request& request) {
            m_dialogs.append(request.title + QStringLiteral(": ") + request.text);
            return QVariant();
        });
    }
    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
        IKvexEndpoint::setPortOverride(0);
        IKvexEndpoint::setTransferTimeoutOverride(0);
    }

    void onlineThroughEveryFault()
    {
        bool ok = false;
        int seconds = qEnvironmentVariableIntValue("VLR_SOAK_SECONDS", &ok);
        if (!ok || seconds <= 0)
            seconds = 120;
        const qint64 deadlineMs = qint64(seconds) * 1000;
        // The simulators outlive the soak and its end checks, and stop by themselves.
        const int simulatorLifetimeMs = int(deadlineMs) + 180000;

        std::vector<std::unique_ptr<ProcessorSimulator>> racks;
        QList<quint16> ports;
        for (int rack = 1; rack <= kRacks; ++rack) {
            racks.push_back(std::make_unique<ProcessorSimulator>());
            ProcessorSimulator& sim = *racks.back();
            sim.setLifetime(simulatorLifetimeMs);
            QVERIFY(sim.listen());
            sim.setValue(levelKey(rack), QStringLiteral("-20.0"));
            sim.setValue(muteKey(rack), QStringLiteral("F"));
            ports.append(sim.port());
        }
        KvexAmpSimulator amp;
        amp.setLifetime(simulatorLifetimeMs);
        QVERIFY(amp.listen());
        // Each output fed by its own source, so that output 1 shows the backup strategy of source 1.
        for (int source = 0; source < 4; ++source) {
            for (int output = 0; output < 4; ++output)
                amp.setMatrixMute(source, output, source != output);
        }
        IKvexEndpoint::setPortOverride(amp.port());
        IKvexEndpoint::setTransferTimeoutOverride(kAmplifierTimeoutMs);
        Vra60Simulator array;
        array.setLifetime(simulatorLifetimeMs);
        QVERIFY(array.listen());

        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString path = dir.filePath(QStringLiteral("Soak.cpz"));
        QVERIFY(writeFile(path, archive({member("/Soak.vlp", projectFile(projectNodes(array.port()))),
                                         member("/Soak.cpf", panels(ports))})));

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickWindow* scene = window.getFrame();
        QVERIFY(QTest::qWaitForWindowExposed(scene));
        m_scene = scene;
        MModel* model = window.getModel();
        model->openPanel(path);
        model->selectScene(0);
        QCOMPARE(m_dialogs, QStringList());
        CComposite* scenes = model->getScenes();

        QList<QQuickItem*> faders, buttons;
        for (int rack = 1; rack <= kRacks; ++rack) {
            auto* fader = widgetOf<WSlider>(scenes->findControl(uint(rack * 100 + 1)), "slider");
            auto* button = widgetOf<WButton>(scenes->findControl(uint(rack * 100 + 2)), "button");
            QVERIFY(fader && button);
            faders.append(itemOf(fader));
            buttons.append(itemOf(button));
        }

        HChassis* amplifier = nullptr;
        HChassis* loudspeaker = nullptr;
        QList<HNode*> chassisNodes;
        model->getRoot()->getNodeList(QStringLiteral("Chassis"), &chassisNodes);
        for (HNode* node : std::as_const(chassisNodes)) {
            auto* chassis = qobject_cast<HChassis*>(node);
            if (chassis && chassis->isKvexChassis())
                amplifier = chassis;
            else if (chassis && chassis->getPlatform() == QLatin1String("VRA60"))
                loudspeaker = chassis;
        }
        QVERIFY(amplifier && loudspeaker);

        const QString green = QStringLiteral("../../images/skins/Light/indicator_grn.png");
        window.getGoOnlineAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(indicator(window), green, 20000);
        for (int i = 0; i < kRacks; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(faders.at(i)->property("value").toInt(), -40, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);

        const QList<AmplifierFault> ampFaults = amplifierFaults();
        const QList<Step> steps = schedule(kFaults.size(), ampFaults.size(), kArrayFaults.size());

        // Faults in a fixed order; a fixed seed picks the rack of a processor fault and how long each fault
        // lasts. After each fault the device must come back and show a new value of its own.
        QRandomGenerator random(20261214u);
        QElapsedTimer clock;
        clock.start();
        int phase = 0;
        double level = -20.0;
        int temperature = 50;
        int preset = 0;
        // A run of two minutes or more finishes the first pass of the schedule even when a loaded machine
        // makes it overrun, so that every fault runs at least once.
        const bool wholePass = seconds >= 120;
        while (clock.elapsed() < deadlineMs || (wholePass && phase < steps.size())) {
            const Step step = steps.at(phase % steps.size());
            const int faultMs = 200 + int(random.bounded(800));
            QElapsedTimer phaseClock;
            phaseClock.start();
            if (step.device == Device::Processor) {
                const Fault fault = kFaults.at(step.fault);
                const int rack = int(random.bounded(kRacks));
                ProcessorSimulator& sim = *racks.at(rack);
                qInfo("phase %d at %lld ms: rack %d %s for %d ms", phase, clock.elapsed(), rack + 1, faultName(fault),
                      faultMs);
                startFault(sim, fault);
                // The user keeps pressing while the link is in trouble: those sends must not jam the queue.
                const QPoint press = WidgetScene::centreOf(buttons.at(rack));
                QTest::mouseClick(scene, Qt::LeftButton, Qt::NoModifier, press);
                wait(faultMs);
                endFault(sim, fault);

                // Normal phase: the processor's own change reaches the fader again.
                level = level <= -50.0 ? -20.0 : level - 1.5;
                sim.setValue(levelKey(rack + 1), QString::number(level, 'f', 1));
                QTRY_COMPARE_WITH_TIMEOUT(faders.at(rack)->property("value").toInt(), int(level * 2), kRecoveryMs);
            } else {
                const bool isAmplifier = step.device == Device::Amplifier;
                qInfo("phase %d at %lld ms: %s %s for at least %d ms", phase, clock.elapsed(),
                      isAmplifier ? "amplifier" : "array",
                      isAmplifier ? ampFaults.at(step.fault).name : kArrayFaults.at(step.fault).name, faultMs);
                if (isAmplifier) {
                    ampFaults.at(step.fault).start(amp);
                    if (ampFaults.at(step.fault).afterDrop)
                        QTRY_VERIFY_WITH_TIMEOUT(!amplifier->getKvexWebSocketClient()->getIsRunning(), 10000);
                    // Its poll comes now rather than within the next five seconds, so that it meets the fault.
                    amplifier->getKvexRestRepository()->onPollLoopTimeout();
                } else {
                    const ArrayFault& fault = kArrayFaults.at(step.fault);
                    array.setFault(fault.fault, QString(), fault.count);
                }
                // The user opens the dashboard while the device is in trouble; its cycle meets the fault. Now and
                // then the user does not wait for it and closes the dashboard while the cycle still runs.
                const bool givesUp = random.bounded(3) == 0;
                QVERIFY2(openDashboard(), "the dashboard opens");
                if (givesUp) {
                    qInfo("closing the dashboard during its cycle");
                    wait(faultMs);
                    QVERIFY2(closeDashboard(), "the dashboard closes during its cycle");
                } else {
                    QVERIFY2(waitForCycleEnd(kRecoveryMs), "the dashboard's cycle ends during the fault");
                    wait(int(qMax<qint64>(0, faultMs - phaseClock.elapsed())));
                }
                if (isAmplifier)
                    ampFaults.at(step.fault).end(amp);
                else
                    array.clearFaults();
                if (givesUp)
                    QVERIFY2(openDashboard(), "the dashboard opens again");

                // Normal phase: the device's new values reach its card.
                temperature = temperature >= 75 ? 50 : temperature + 1;
                preset = (preset + 1) % 3;
                std::function<bool()> shows;
                if (isAmplifier) {
                    const BackupMode& mode = kBackupModes[preset];
                    amp.setBackupStrategy(0, mode.enable, mode.pilotTone, mode.customThreshold);
                    amp.setSlows(slowsAt(temperature));
                    const QString hot = QStringLiteral("%1C /").arg(temperature);
                    shows = [this, hot, mode] {
                        return shownValue(DeviceStatusInterfaceObject::KvexAmplifier,
                                          QStringLiteral("Amp Temp. CH 1 and CH 2"))
                                   .startsWith(hot) &&
                               shownValue(DeviceStatusInterfaceObject::KvexAmplifier,
                                          QStringLiteral("Backup Strategy")) == QLatin1String(mode.shown);
                    };
                } else {
                    array.presetDescription = QStringLiteral("Preset %1").arg(phase);
                    const QString description = array.presetDescription;
                    shows = [this, description] {
                        return shownValue(DeviceStatusInterfaceObject::LoudspeakerArray,
                                          QStringLiteral("Currently Active Preset")) == description;
                    };
                }
                QVERIFY2(refreshUntilShown(shows, kRecoveryMs),
                         qPrintable(QStringLiteral("the device's card shows its new values:\n") + shownCards()));
                QVERIFY2(closeDashboard(), "the dashboard closes");
            }
            qInfo("phase %d took %lld ms", phase, phaseClock.elapsed());
            ++phase;
            if (phase == steps.size())
                qInfo("every fault ran once in %lld ms", clock.elapsed());
        }
        QVERIFY2(phase >= 4, "faults of every device ran");

        // The end: every control and dashboard row shows its device's value, the indicator is green, each
        // processor link is one socket with empty queues, and no amplifier or array request is left waiting.
        for (int rack = 1; rack <= kRacks; ++rack) {
            racks.at(rack - 1)->setValue(levelKey(rack), QStringLiteral("3.5"));
            racks.at(rack - 1)->setValue(muteKey(rack), QStringLiteral("O"));
        }
        for (int i = 0; i < kRacks; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(faders.at(i)->property("value").toInt(), 7, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(buttons.at(i)->property("checked").toBool(), true, 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(indicator(window), green, 20000);
        IComposite* links = model->getInterfaces();
        QCOMPARE(links->getCount(), kRacks);
        for (int i = 0; i < links->getCount(); ++i) {
            auto* client = qobject_cast<ITcpClient*>(links->getInterface(i));
            QVERIFY(client);
            QVERIFY(client->isSocketObjectExists());
            QTRY_COMPARE_WITH_TIMEOUT(client->queuedMessageCount(), 0, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(client->queuedReplyCount(), 0, 10000);
        }
        for (auto& sim : racks)
            QTRY_COMPARE_WITH_TIMEOUT(sim->clientCount(), 1, 10000);

        amp.setBackupStrategy(0, true, true, false);
        amp.setSlows(slowsAt(66));
        amp.setOutputGain(0, 0.25);
        array.presetDescription = QStringLiteral("Evening");
        array.temperatures[0][0] = QStringLiteral("61");
        QVERIFY(openDashboard());
        // What each card must show in the end: the values set just now.
        using Device = DeviceStatusInterfaceObject;
        const QList<std::tuple<int, QString, QString>> expected = {
            {Device::KvexAmplifier, QStringLiteral("Amp Temp. CH 1 and CH 2"), QStringLiteral("66C / 150.8F")},
            {Device::KvexAmplifier, QStringLiteral("Backup Strategy"), QStringLiteral("PilotTone")},
            {Device::LoudspeakerArray, QStringLiteral("Currently Active Preset"), QStringLiteral("Evening")},
            {Device::LoudspeakerArray, QStringLiteral("Module 1 Temperature"), QStringLiteral("61C / 141.8F")}};
        const auto showsAll = [this, &expected] {
            for (const auto& [type, row, value] : expected) {
                if (shownValue(type, row) != value)
                    return false;
            }
            return true;
        };
        QVERIFY2(refreshUntilShown(showsAll, kRecoveryMs),
                 qPrintable(QStringLiteral("the dashboard shows the amplifier's and the array's values:\n") +
                            shownCards()));
        // The amplifier's poll reads the new gain within its five-second period.
        KvexRestApiRepository* poll = amplifier->getKvexRestRepository();
        QTRY_VERIFY_WITH_TIMEOUT(!poll->getModel().outputGains.isEmpty() && poll->getModel().outputGains.at(0) == 0.25,
                                 20000);

        auto* ampProtocol = amplifier->getKVEXProtocol();
        QVERIFY(ampProtocol);
        QVERIFY(!ampProtocol->isRequestPending());
        QTRY_COMPARE_WITH_TIMEOUT(ampProtocol->requestsInFlight(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(poll->requestsInFlight(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 1, 10000);
        QVERIFY(amplifier->getKvexWebSocketClient()->getIsRunning());

        auto* arrayProtocol = qobject_cast<PVRA60Protocol*>(loudspeaker->getProtocol());
        auto* arrayClient = qobject_cast<IUDPClient*>(loudspeaker->getInterface());
        QVERIFY(arrayProtocol && arrayClient);
        QVERIFY(arrayClient->isOpen());
        QCOMPARE(arrayProtocol->pendingRequestCount(), 0);
        QCOMPARE(arrayClient->queuedMessageCount(), 0);
        QCOMPARE(arrayClient->queuedReplyCount(), 0);
        QVERIFY(!arrayClient->isAwaitingReply());
        QVERIFY(closeDashboard());

        window.getGoOnlineAction()->trigger();
        for (auto& sim : racks)
            QTRY_COMPARE_WITH_TIMEOUT(sim->clientCount(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(amp.webSocketCount(), 0, 10000);
        m_scene = nullptr;
    }
};

VLR_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
