// The rows and state of an amplifier's dashboard card, built from hand-made status records, and from the
// loopback amplifier's readings through the wire.
#include "TestSupport.h"

#include "DashboardRig.h"
#include "DeviceStatusInterfaceObject.h"
#include "KvexDetailedModel.h"

#include <functional>

using namespace DashboardTest;

namespace {

using Device = DeviceStatusInterfaceObject;

// A healthy amplifier: four outputs, each fed by its own source (backup "Force", active input "Analog n").
KvexDetailedModel healthyAmplifier()
{
    // Every case of rows() starts from this model and alters only what it tests. ampTemperature[0]
    // feeds the row for channels 1 and 2, ampTemperature[1] the row for channels 3 and 4.
    KvexDetailedModel model;
    model.ampTemperature[0] = 45;
    model.ampTemperature[1] = 37;
    for (int i = 0; i < 4; ++i) {
        SignalSourceObject source;
        source.index = i;
        source.signalPresence = true;
        source.mode = SignalSourceObject::ModeForce;
        source.modeName = QStringLiteral("Force");
        // The single entry makes slot 0 the active input, and its name is the text of the Active
        // Source row. Names count from 1 while indexes count from 0: source 2 carries "Analog 3".
        source.priorities = {PriorityObject{QStringLiteral("Analog %1").arg(i + 1), true, i}};
        source.selectedPriority = 0;
        model.sources.append(source);
        OutputObject output;
        output.signalPresence = true;
        // Holds indexes of sources, so output i shows the strategy, input name, clip and signal of
        // source i.
        output.routedSources = {i};
        model.outputs.append(output);
    }
    return model;
}

// The nine rows of an output fed by exactly one healthy source, with channel counted from 1. An
// output with more sources gets numbered labels instead, so this helper does not fit it.
QStringList outputSection(int channel)
{
    return {QStringLiteral("1 typeHeader Output Channel: %1").arg(channel),
            "1 typeIndicator Fault green",
            "1 typeText Backup Strategy = Force",
            QStringLiteral("1 typeText Active Source = Analog %1").arg(channel),
            "1 typeIndicator Input Source Clip gray",
            "1 typeIndicator Input Source Signal green",
            "1 typeIndicator Output Clip gray",
            "1 typeIndicator Output Limit gray",
            "1 typeIndicator Output Signal green"};
}

using Change = std::function<void(KvexDetailedModel&)>;

} // namespace

// QTest keeps column values by meta type, so a std::function must be declared before addColumn and
// QFETCH can use it. The macro specializes a Qt template and therefore has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestDashboardAmplifierRows : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        // Applied to a fresh healthy model, so a data row states only its difference from health.
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected"); // the first rows, in order
        // Rows that may occur nowhere in the card. Needed because the comparison with expected
        // stops at the length of that list and would miss an extra row further down.
        QTest::addColumn<QStringList>("absent");

        // Temperatures show in both units: 45 * 9 / 5 + 32 = 113, and 37 gives 98.6, which keeps
        // its decimal.
        const QStringList deviceRows{"0 typeIndicator Standby Status gray",
                                     "0 typeIndicator Auto Standby (Ovesa SAVE) gray",
                                     "0 typeText Amp Temp. CH 1 and CH 2 = 45C / 113F",
                                     "0 typeText Amp Temp. CH 3 and CH 4 = 37C / 98.6F"};
        // Four device rows, two summary rows and four sections of nine make 42 rows. A later case
        // takes the first eight, which end after the header and Fault row of output 1.
        QStringList healthy = deviceRows + QStringList{"1 typeIndicator Warning green", "1 typeIndicator Fault green"};
        for (int channel = 1; channel <= 4; ++channel)
            healthy += outputSection(channel);
        QTest::newRow("healthy") << Change([](KvexDetailedModel&) {}) << int(Device::Connected) << healthy
                                 << QStringList{};

        // Both warnings replace the single green Warning row, while the green Fault row stays
        // after them.
        QTest::newRow("mains 1, fan 2")
            << Change([](KvexDetailedModel& m) {
                   m.mains = 1;
                   m.fan = 2;
               })
            << int(Device::WarningDetected)
            << deviceRows + QStringList{"0 typeError Warning: Power Supply  yellow [: power-supply operating near to "
                                        "overvoltage or overvoltage area]",
                                        "0 typeError Warning: Fan  yellow [: fan is stuck]",
                                        "1 typeIndicator Fault green", "1 typeHeader Output Channel: 1"}
            << QStringList{"1 typeIndicator Warning green"};

        // Standby decides the status even though the blown fuse adds a fault row. The green
        // summary Fault row is gone, but that can't be checked through absent: each output section
        // holds a row with the same text. The order of the rows shows it instead, with the first
        // header directly after Warning.
        QTest::newRow("standby with a blown fuse")
            << Change([](KvexDetailedModel& m) {
                   m.standby = 1;
                   m.mains = 4;
               })
            << int(Device::Standby)
            << QStringList{"0 typeIndicator Standby Status yellow",
                           "0 typeIndicator Auto Standby (Ovesa SAVE) gray",
                           "0 typeText Amp Temp. CH 1 and CH 2 = 45C / 113F",
                           "0 typeText Amp Temp. CH 3 and CH 4 = 37C / 98.6F",
                           "0 typeError Fault: fuseblown red [: main fuse is blown]",
                           "1 typeIndicator Warning green",
                           "1 typeHeader Output Channel: 1"}
            << QStringList{};

        // Sources 0 and 2 feed outputs 1 and 3. Both clip, yet the summary carries one Amplifier
        // clip row, and the status becomes a warning without a typeError row.
        QTest::newRow("clip on the inputs of two outputs")
            << Change([](KvexDetailedModel& m) {
                   m.sources[0].signalClipping = true;
                   m.sources[2].signalClipping = true;
               })
            << int(Device::WarningDetected)
            << deviceRows + QStringList{"1 typeIndicator Fault green", "1 typeIndicator Amplifier clip red",
                                        "1 typeHeader Output Channel: 1", "1 typeIndicator Fault green",
                                        "1 typeText Backup Strategy = Force", "1 typeText Active Source = Analog 1",
                                        "1 typeIndicator Input Source Clip red"}
            << QStringList{"1 typeIndicator Warning green"};

        // With two routed sources the labels gain the position in the route, ": 1" and ": 2". A
        // selectedPriority of -1 leaves the input name empty but keeps the row, and the status
        // stays Connected.
        QTest::newRow("two sources on one output, no active slot known")
            << Change([](KvexDetailedModel& m) {
                   m.outputs[0].routedSources = {0, 1};
                   m.sources[1].selectedPriority = -1;
               })
            << int(Device::Connected)
            << healthy.mid(0, 8) + QStringList{"1 typeText Backup Strategy: 1 = Force",
                                               "1 typeText Active Source: 1 = Analog 1",
                                               "1 typeIndicator Input Source Clip: 1 gray",
                                               "1 typeIndicator Input Source Signal: 1 green",
                                               "1 typeText Backup Strategy: 2 = Force",
                                               "1 typeText Active Source: 2 = "}
            << QStringList{};

        // Three outputs with four sources: the device and summary rows remain, and no header
        // appears even for the outputs still there.
        QTest::newRow("three outputs: no output section")
            << Change([](KvexDetailedModel& m) { m.outputs.removeLast(); }) << int(Device::Connected)
            << deviceRows + QStringList{"1 typeIndicator Warning green", "1 typeIndicator Fault green"}
            << QStringList{"1 typeHeader Output Channel: 1"};
    }

    void rows()
    {
        QFETCH(Change, change);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        QObject chassis;
        // The chassis owns the record as its parent and deletes it when the test function ends.
        auto* record = new Device(&chassis);
        record->setDeviceType(QStringLiteral("KVEX"));
        KvexDetailedModel model = healthyAmplifier();
        // The change must come before the record is populated, since the rows are built from what
        // the model holds at that moment.
        change(model);
        record->populateObjectForKavetor(model);
        const QStringList rows = describeRows(record);
        // mid() clamps to the list's end, so a card with too few rows fails the comparison instead
        // of reading past it.
        QCOMPARE(rows.mid(0, expected.size()), expected);
        for (const QString& row : absent)
            QVERIFY2(!rows.contains(row), qPrintable(row));
        QCOMPARE(record->getDeviceStatus(), status);
        // Checked for every case: several clipping inputs must not repeat the summary row.
        QVERIFY(rows.count("1 typeIndicator Amplifier clip red") <= 1);
    }

    // The loopback amplifier's readings: faults on purpose by default (the soak and the dashboard shot show
    // them), none with the healthy readings that vlr_amp_sim --healthy streams.
    void simulatorReadings_data()
    {
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("alarms"); // every row that is not text, a header, green or gray, in order

        // Headers are filtered out, so the same text may stand here for several outputs, and only
        // the order tells them apart.
        QTest::newRow("default")
            << false << int(Device::FaultDetected)
            << QStringList{"0 typeIndicator Auto Standby (Ovesa SAVE) yellow",
                           "0 typeError Fault: Power Supply red [: power supply undervoltage operation]",
                           "0 typeError Warning: Fan  yellow [: fan control is short-circuited]",
                           "1 typeIndicator Amplifier Limit red",
                           "1 typeIndicator Amplifier clip red",
                           "1 typeError Fault: Thermal Limiter red [: channel thermal limiter engaged, channel mute "
                           "could be applied]",
                           "1 typeError Warning red [: Ovesa Save is enabled, output is in standby]",
                           "1 typeIndicator Input Source Clip: 3 red",
                           "1 typeIndicator Output Clip red",
                           "1 typeIndicator Output Limit red",
                           "1 typeError Fault: Pilot Tone Voltage Alarm red [: Pilot tone load voltage alarm detected]",
                           "1 typeIndicator Input Source Clip: 3 red",
                           "1 typeIndicator Output Limit red",
                           "1 typeIndicator Input Source Clip: 3 red",
                           "1 typeIndicator Output Clip red"};
        // An empty list demands that every indicator is green or gray and that no error row
        // exists.
        QTest::newRow("healthy") << true << int(Device::Connected) << QStringList{};
    }

    void simulatorReadings()
    {
        QFETCH(bool, healthy);
        QFETCH(int, status);
        QFETCH(QStringList, alarms);
        AmplifierRig rig;
        // The readings are set before the wait for telemetry, so that the record is not filled
        // from the default faults.
        if (healthy) {
            rig.amp.setMeters(KvexAmpSimulator::healthyMeters());
            rig.amp.setSlows(KvexAmpSimulator::healthySlows());
        }
        QVERIFY(rig.waitForTelemetry());
        rig.record->fetchDataForInterfaceObject();
        // Watched only after the start: a cycle's start drops every connection to its end signal.
        QSignalSpy ended(rig.record, &Device::interfaceObjectDataReady);
        // wait() reports only a signal that arrives while it waits; the count also accepts one
        // already recorded.
        QVERIFY(ended.wait(15000) || ended.count() > 0);
        QStringList seen;
        // Error rows end with their bracketed explanation, so the colour test at the end never
        // drops them. Text rows are dropped whatever they say.
        for (const QString& row : describeRows(rig.record)) {
            if (!row.contains(QLatin1String(" typeText ")) && !row.contains(QLatin1String(" typeHeader "))
                && !row.endsWith(QLatin1String(" green")) && !row.endsWith(QLatin1String(" gray")))
                seen << row;
        }
        // Compared in full, unlike in rows(): one alarm too many fails as well.
        QCOMPARE(seen, alarms);
        QCOMPARE(rig.record->getDeviceStatus(), status);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class.
VLR_TEST_MAIN(TestDashboardAmplifierRows)
#include "tst_dashboard_amplifier_rows.moc"
