// The level meter and the meter image: processor readings, amplifier-line levels from the chassis' meter
// repository (and from the loopback amplifier's stream), captions, and the QML items they drive.
#include "HAudioIO.h"
#include "HChassis.h"
#include "HardwareFixtures.h"
#include "IKvexEndpoint.h"
#include "KvexAmpSimulator.h"
#include "KvexModelRepository.h"
#include "MeterGaugeLocalization.h"
#include "TestSupport.h"
#include "WMeter.h"
#include "WMeterImage.h"
#include "WidgetHarness.h"

#include <QColor>
#include <QJsonObject>
#include <memory>

using namespace WidgetTest;

namespace {

// A transform whose meter reply is the level the test sets, in dB.
class LevelTransform : public TTransform
{
public:
    // The level is stored before the signal goes out, because a receiver fetches it back through
    // getReplyData. The tests compare straight after show returns, so they count on the signal
    // being handled within the call.
    void show(float db)
    {
        level = db;
        emit replyValueReady();
    }
    void getReplyData(float& value) override { value = level; }
    float level = 0.0f;
};

// Without an item the answers match no colour and no number (NaN), so the comparison fails.
QString colourOf(WWidget* widget, const char* property)
{
    QQuickItem* item = itemOf(widget);
    // A property the item lacks gives an invalid colour, whose name is #000000, which matches none
    // of the constants below.
    return item ? item->property(property).value<QColor>().name(QColor::HexRgb).toLower() : QStringLiteral("<no item>");
}

// NaN makes every tolerance check false. A property the item lacks reads as 0 instead, so spell
// the names exactly as the QML item does.
double realOf(WWidget* widget, const char* property)
{
    QQuickItem* item = itemOf(widget);
    return item ? item->property(property).toDouble() : qQNaN();
}

void keys(WWidget* widget, const Keys& list)
{
    for (const auto& key : list) {
        // The list is const, so process gets a modifiable copy of the key. Entries are applied in
        // list order, and the result of process is ignored.
        QString name = key.first;
        widget->process(name, key.second);
    }
}

// These are compared as text with what colourOf returns, so they must stay lower-case and six
// digits long.
const QString Grey = "#c3c3c3";
const QString Green = "#21f321";
const QString Yellow = "#fff780";
const QString Orange = "#ff8000";

// Builds one meter message with four sources at 0 and four outputs that share the same reading.
// Pin indexes 0 to 3 therefore find data, and a higher one such as 7 does not.
QString meterFrame(double outputReading)
{
    QJsonArray sources;
    for (int i = 0; i < 4; ++i)
        sources.append(QJsonObject{ { "meter_peak_0", 0.0 } });
    QJsonArray outputs;
    for (int j = 0; j < 4; ++j)
        outputs.append(QJsonObject{ { "meter_v_post_rms", outputReading } });
    return KvexAmpSimulator::frame("meters", "meters",
                                   QJsonObject{ { "source_selection", sources }, { "output_process", outputs } });
}

// An amplifier chassis with an output card whose meter reads pin 1 (channel 2).
struct Amplifier
{
    // The card joins the chassis before the transform gets it as its node, because a meter given
    // only this transform has to find the amplifier's repository through that node. Members are
    // destroyed in reverse order, so the transform goes before the chassis.
    Amplifier()
    {
        HardwareFixtures::applyProperties(chassis.get(), { "title=KVEX330", "deviceType=KVEX330" });
        card = new HAudioIO(QStringLiteral("Amp Out"), HAudioIO::output);
        card->setPinIndex(1);
        chassis->addNode(card);
        transform.setNode(card);
    }
    std::unique_ptr<HChassis> chassis = std::make_unique<HChassis>();
    HAudioIO* card = nullptr;
    LevelTransform transform;
};

// The gauge measures the application hands every scene; outlives the scene's items.
struct GaugeMeasures
{
    MeterGaugeLocalization measures;
};

// The order of the bases matters: GaugeMeasures is built before WidgetScene and destroyed after
// it. Swapped, the measures would go while the engine and its items still refer to them.
struct MeterScene : GaugeMeasures, WidgetScene
{
    // The engine exists by now, as the bases are built before this body runs, and no widget has
    // been made yet. The QML therefore finds the name when its items are created.
    MeterScene() { engine.rootContext()->setContextProperty("MeterGaugeLocalValue", &measures); }
};

} // namespace

// Each test builds its own scene, so no widget state passes from one to the next. The functions
// ending in _data supply the rows that the test of the same name fetches.
class TestWidgetsMeter : public QObject
{
    Q_OBJECT

private slots:
    void rates_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("interval");
        QTest::newRow("1x/s") << "1x/s" << 1000;
        QTest::newRow("3x/s") << "3x/s" << 333;
        QTest::newRow("5x/s") << "5x/s" << 200;
        // The match is case-sensitive: the capitals miss the 200 ms entry and end at 500 ms, like
        // any rate that is not listed.
        QTest::newRow("upper case") << "5X/S" << 500;
        QTest::newRow("other") << "10x/s" << 500;
    }

    void rates()
    {
        QFETCH(QString, rate);
        QFETCH(int, interval);
        MeterScene scene;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        auto* image = qobject_cast<WMeterImage*>(scene.make("meterimage"));
        QVERIFY(meter && itemOf(meter) && image && itemOf(image));
        // The starting interval is 250 ms, which differs from the 500 ms that an unlisted rate
        // gives.
        QCOMPARE(meter->getPollInterval(), 250);
        // Another rate is set first, so that the 1x/s, 3x/s and 5x/s rows show a later call
        // replacing an earlier choice and not just the starting value.
        meter->setGetStatusTimer("2x/s");
        image->setGetStatusTimer("2x/s");
        meter->setGetStatusTimer(rate);
        image->setGetStatusTimer(rate);
        QCOMPARE(meter->getPollInterval(), interval);
        QCOMPARE(image->getPollInterval(), interval);
    }

    void processorZones_data()
    {
        QTest::addColumn<float>("reading");
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<double>("stop1");
        // At the minimum the whole bar is grey, yet the first stop does not drop to 0; it rests
        // where break 1 lies, 40/60 or about 0.667.
        QTest::newRow("at the minimum") << -60.0f << QStringList{ Grey, Grey, Grey } << 0.667;
        // Positions are (reading + 60) / 60 on the default scale, so -20 dB gives 40/60. A reading
        // exactly on a break still belongs to the zone below it, hence no yellow.
        QTest::newRow("on break 1") << -20.0f << QStringList{ Green, Grey, Grey } << 40.0 / 60;
        // Below break 1 the first stop follows the reading: -45 dB is 15 dB above the minimum, so
        // 15/60. Above the break it stays at 40/60.
        QTest::newRow("low") << -45.0f << QStringList{ Green, Grey, Grey } << 15.0 / 60;
        QTest::newRow("yellow") << -10.0f << QStringList{ Green, Yellow, Grey } << 40.0 / 60;
        QTest::newRow("above break 2") << -3.0f << QStringList{ Green, Yellow, Orange } << 40.0 / 60;
    }

    void processorZones()
    {
        QFETCH(float, reading);
        QFETCH(QStringList, colours);
        QFETCH(double, stop1);
        MeterScene scene;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        QVERIFY(meter && itemOf(meter));
        HNode node;
        meter->setNode(&node);
        LevelTransform transform;
        meter->setTransform(&transform);
        transform.show(reading);
        // The extra parentheses keep the preprocessor from splitting the braced list into macro
        // arguments at its commas.
        QCOMPARE((QStringList{ colourOf(meter, "colorAtPoint1"), colourOf(meter, "colorAtPoint2"),
                               colourOf(meter, "colorAtPoint3") }),
                 colours);
        QVERIFY(qAbs(realOf(meter, "colorStopPoint1") - stop1) < 1e-3);
        // The third stop is the length of the orange part alone: -3 dB is 3 dB above the break at
        // -6 dB, so 3/60.
        if (colours.at(2) == Orange)
            QVERIFY(qAbs(realOf(meter, "colorStopPoint3") - 3.0 / 60) < 1e-3);
    }

    void peakHoldsAndFalls()
    {
        MeterScene scene;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        QVERIFY(meter && itemOf(meter));
        HNode node;
        meter->setNode(&node);
        LevelTransform transform;
        meter->setTransform(&transform);
        transform.show(-10.0f);
        QVERIFY(itemOf(meter)->property("isPeakEnabled").toBool());
        // The peak line sits 0.1 dB under the reading that set it: (-10.1 + 60) / 60 = 49.9/60.
        QVERIFY(qAbs(realOf(meter, "peakLevelPoint") - 49.9 / 60) < 1e-4); // -10.1 dB
        // Four lower readings leave it; the fifth lowers it by 0.08 dB.
        for (int i = 0; i < 4; ++i)
            transform.show(-30.0f);
        QVERIFY(qAbs(realOf(meter, "peakLevelPoint") - 49.9 / 60) < 1e-4);
        transform.show(-30.0f);
        // The peak is now at -10.18 dB. The step of 0.08/60 is about 0.0013, well above the
        // tolerance, so a missing or doubled step would fail.
        QVERIFY(qAbs(realOf(meter, "peakLevelPoint") - 49.82 / 60) < 1e-4);
        // Without readings the line falls 1 dB every 2.5 s.
        const double before = realOf(meter, "peakLevelPoint");
        // Half a step is the threshold, so the wait ends at the first fall. The next line then has
        // to run before the second fall, 2.5 s later, to find exactly 1 dB gone.
        QTRY_VERIFY_WITH_TIMEOUT(realOf(meter, "peakLevelPoint") < before - 0.5 / 60, 6000);
        QVERIFY(qAbs(realOf(meter, "peakLevelPoint") - (before - 1.0 / 60)) < 1e-4);
    }

    void outputNodesReadInDbu()
    {
        MeterScene scene;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        QVERIFY(meter && itemOf(meter));
        HNode node;
        HardwareFixtures::applyProperties(&node, { "title=Output 1" });
        node.setTypeNum("2");
        meter->setNode(&node);
        // The span stays 60 dB, as on the default scale, but both ends and both breaks move up by
        // 24 dB.
        keys(meter, { { "minimum", "-36" }, { "maximum", "24" }, { "colorBreakValue1", "4" },
                      { "colorBreakValue2", "18" }, { "unitsText", "dBu" } });
        QCOMPARE(meter->getMinimum(), -36.0f);
        QCOMPARE(meter->getUnitsText(), QString("dBu"));
        LevelTransform transform;
        meter->setTransform(&transform);
        // The meter adds 24 to this node's reading, so -20 becomes +4, and (4 + 36) / 60 gives the
        // 40/60 checked below.
        transform.show(-20.0f); // +4 dBu, exactly on the first break
        QCOMPARE(colourOf(meter, "colorAtPoint1"), Green);
        QCOMPARE(colourOf(meter, "colorAtPoint2"), Grey);
        QVERIFY(qAbs(realOf(meter, "colorStopPoint1") - 40.0 / 60) < 1e-4);
        meter->setVisible(true);
        auto* units = itemOf(meter)->findChild<QObject*>("units");
        QVERIFY(units);
        QCOMPARE(units->property("text").toString(), QString("dBu"));
    }

    void emptyRangeDoesNotBreak()
    {
        MeterScene scene;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        QVERIFY(meter && itemOf(meter));
        HNode node;
        meter->setNode(&node);
        // With both ends at 0 the span is 0, and a plain division by it would give NaN or
        // infinity.
        keys(meter, { { "minimum", "0" }, { "maximum", "0" }, { "markerLevelPoint", "3" } });
        LevelTransform transform;
        meter->setTransform(&transform);
        transform.show(5.0f);
        // The amplifier's way into the bar and the timer's slot are called directly, so the empty
        // range is tried on these paths too, without an amplifier or a wait.
        meter->_setKvexMeterBarProperties(0.5);
        meter->onSendDelayTimerTimeout();
        QVERIFY(std::isfinite(realOf(meter, "colorStopPoint1")));
        QVERIFY(std::isfinite(realOf(meter, "markerLevelPoint")));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("nodeTitle");
        QTest::addColumn<QString>("controlTitle");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("label") << "Gain" << "Level" << "*LABEL*" << "Mixer";
        // An index offset of 2 picks the third output name, so the label Mixer is followed by USB
        // 3 and not USB 1.
        QTest::newRow("usb") << "USB In" << "Level" << "*USB*" << "Mixer USB 3";
        // For a node such as Gain the caption becomes the control's own title. The next three rows
        // use nodes where the title must supply a channel number; with none, a word or zero, the
        // caption stays as written.
        QTest::newRow("title of another node") << "Gain" << "Input 4" << "*TITLE*" << "Input 4";
        QTest::newRow("title without a number") << "QDXLink In" << "Channel" << "*TITLE*" << "*TITLE*";
        QTest::newRow("title with a word") << "QDXLink In" << "Channel two" << "*TITLE*" << "*TITLE*";
        QTest::newRow("title with zero") << "Torvane Out" << "Channel 0" << "*TITLE*" << "*TITLE*";
        QTest::newRow("plain text") << "Gain" << "Level" << "Meter" << "Meter";
    }

    void captions()
    {
        QFETCH(QString, nodeTitle);
        QFETCH(QString, controlTitle);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        MeterScene scene;
        HNode* node = makeNode({ "title=" + nodeTitle, "label=Mixer", "outName1=USB 1", "outName2=USB 2",
                                 "outName3=USB 3" });
        // The owner deletes the node even when a failed check returns early, and since it is
        // declared after the scene, it does so before the scene is torn down.
        std::unique_ptr<HNode> owner(node);
        for (const QString kind : { "meter", "meterimage" }) {
            CControl* control = scene.makeControl(node, controlTitle, "meter",
                                                  { { kind, { { "text", caption }, { "indexOffset", "2" } } } }, {});
            WWidget* widget = control->findWidget(kind);
            QVERIFY(widget && itemOf(widget));
            QCOMPARE(itemOf(widget)->property("text").toString(), shown);
        }
    }

    void imageColours()
    {
        MeterScene scene;
        auto* image = qobject_cast<WMeterImage*>(scene.make("meterimage"));
        QVERIFY(image && itemOf(image));
        image->initialize();
        QCOMPARE(itemOf(image)->property("path").toString(), QString("../images/meterGrey.png"));
        QCOMPARE(realOf(image, "imageOpacity"), 1.0);
        LevelTransform transform;
        image->setTransform(&transform);
        // The upper end of each zone is inclusive: -20.0 is still green and -19.9 is yellow, while
        // -6.0 is still yellow and -5.9 is orange.
        const QList<QPair<float, QString>> table{ { -20.0f, "Green" }, { -19.9f, "Yellow" }, { -6.0f, "Yellow" },
                                                  { -5.9f, "Orange" }, { -60.0f, "Grey" } };
        for (const auto& row : table) {
            transform.show(row.first);
            QCOMPARE(itemOf(image)->property("path").toString(), "../images/meter" + row.second + ".png");
        }
        // Levels run from 0 to 1 over the same 60 dB: 0.7 stands for -18 dB and is yellow, 0.95
        // for -3 dB and is orange. Green after grey shows that the icon recovers from the minimum.
        const QList<QPair<double, QString>> levels{ { 0.7, "Yellow" }, { 0.95, "Orange" }, { 0.0, "Grey" }, { 0.5, "Green" } };
        for (const auto& row : levels) {
            image->_setKvexMeterImageProperties(row.first);
            QCOMPARE(itemOf(image)->property("path").toString(), "../images/meter" + row.second + ".png");
        }
        keys(image, { { "imageOpacity", "0" } });
        // Opacity is clamped to the range 0.01 to 1, so a setting of 0 never hides the icon
        // completely.
        QCOMPARE(realOf(image, "imageOpacity"), 0.01);
        keys(image, { { "imageOpacity", "5" } });
        QCOMPARE(realOf(image, "imageOpacity"), 1.0);
        QString key = "xfract";
        // False tells the caller that the image does not take this key.
        QVERIFY(!image->process(key, "0.5"));
        // The speaker icons are in the resources, beside the QML file's folder.
        QVERIFY(QFile::exists(":/images/meterGreen.png"));
        QVERIFY(QFile::exists(":/images/meterGrey.png"));
    }

    void amplifierLevels()
    {
        MeterScene scene;
        Amplifier amp;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        auto* image = qobject_cast<WMeterImage*>(scene.make("meterimage"));
        QVERIFY(meter && itemOf(meter) && image && itemOf(image));
        // Neither widget gets a node of its own here; the amplifier is reached through the
        // transform's node.
        meter->setTransform(&amp.transform);
        image->setTransform(&amp.transform);
        // Frames are handed straight to the repository without a socket, so the widgets have
        // changed by the time each call returns and no waiting is needed.
        KvexModelRepository* repository = amp.chassis->getKvexWebSocketRepository();

        // A level of 0.5 reaches -30 dB: green only, half the bar.
        repository->onWebsocketMessage(meterFrame(0.4)); // 0.4 is -33.3 dB: level 0.384
        // For amplifier lines the first stop is the level itself while it stays under break 1. The
        // tolerance allows for 0.384 being rounded.
        QVERIFY(qAbs(realOf(meter, "colorStopPoint1") - 0.384) < 0.002);
        QCOMPARE(colourOf(meter, "colorAtPoint1"), Green);
        QCOMPARE(colourOf(meter, "colorAtPoint2"), Grey);
        QCOMPARE(itemOf(image)->property("path").toString(), QString("../images/meterGreen.png"));
        // Processor replies do not touch an amplifier meter.
        amp.transform.show(0.0f);
        // A processor reading of 0 dB would have turned the third zone orange, so grey proves that
        // the reply was ignored.
        QCOMPARE(colourOf(meter, "colorAtPoint3"), Grey);

        repository->onWebsocketMessage(meterFrame(40.0));
        QCOMPARE(colourOf(meter, "colorAtPoint3"), Orange);
        QCOMPARE(itemOf(image)->property("path").toString(), QString("../images/meterOrange.png"));

        // The stream drops: the bar greys, the icon keeps its colour.
        repository->onWebsocketDisconnect();
        QCOMPARE(colourOf(meter, "colorAtPoint1"), Grey);
        QCOMPARE(colourOf(meter, "colorAtPoint3"), Grey);
        QCOMPARE(itemOf(image)->property("path").toString(), QString("../images/meterOrange.png"));
    }

    void amplifierChannelWithoutData()
    {
        MeterScene scene;
        Amplifier amp;
        amp.card->setPinIndex(7);
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        QVERIFY(meter && itemOf(meter));
        meter->setTransform(&amp.transform);
        // This must be registered before the frame arrives, and the test fails if the message
        // never comes. The text counts channels from 1, so pin index 7 is reported as channel 8,
        // beyond the frame's four outputs.
        QTest::ignoreMessage(QtDebugMsg, "No output meter data available for kvex channel 8");
        amp.chassis->getKvexWebSocketRepository()->onWebsocketMessage(meterFrame(40.0));
        QCOMPARE(colourOf(meter, "colorAtPoint1"), Grey);
        amp.card->setPinIndex(-1); // a node without a pin: nothing to show, nothing broken
        amp.chassis->getKvexWebSocketRepository()->onWebsocketMessage(meterFrame(40.0));
        QCOMPARE(colourOf(meter, "colorAtPoint1"), Grey);
    }

    void streamFromTheAmplifierMovesTheMeter()
    {
        KvexAmpSimulator sim;
        QVERIFY(sim.listen());
        // With the simulator's own stream off, the frame sent below is the only one that can move
        // the meter.
        sim.setStreaming(false);
        // The override is static and outlasts this test's objects, so it is set before the chassis
        // connects and put back to 0 at the end.
        IKvexEndpoint::setPortOverride(sim.port());
        MeterScene scene;
        Amplifier amp;
        HardwareFixtures::applyProperties(amp.chassis.get(), { "ipAddress=127.0.0.1" });
        amp.chassis->completeNode();
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        auto* image = qobject_cast<WMeterImage*>(scene.make("meterimage"));
        QVERIFY(meter && itemOf(meter) && image && itemOf(image));
        meter->setTransform(&amp.transform);
        image->setTransform(&amp.transform);
        // A frame sent before the client has joined would reach nobody, so the test waits for the
        // connection first.
        QTRY_COMPARE_WITH_TIMEOUT(sim.webSocketCount(), 1, 10000);

        sim.sendRaw(meterFrame(40.0));
        QTRY_COMPARE_WITH_TIMEOUT(colourOf(meter, "colorAtPoint3"), Orange, 10000);
        // There is no second wait: once the bar has turned orange, the same frame must already
        // have reached the icon.
        QCOMPARE(itemOf(image)->property("path").toString(), QString("../images/meterOrange.png"));

        sim.disconnectClients(1001);
        QTRY_COMPARE_WITH_TIMEOUT(colourOf(meter, "colorAtPoint3"), Grey, 10000);
        QCOMPARE(itemOf(image)->property("path").toString(), QString("../images/meterOrange.png"));
        // The chassis goes offline while the override still holds, so it is not online when the
        // port changes.
        amp.chassis->setOnline(false);
        IKvexEndpoint::setPortOverride(0);
    }

    void scaleIsDrawn()
    {
        MeterScene scene;
        auto* meter = qobject_cast<WMeter*>(scene.make("meter"));
        QVERIFY(meter && itemOf(meter));
        HNode node;
        meter->setNode(&node);
        keys(meter, { { "minimum", "-36" }, { "maximum", "24" } });
        meter->setVisible(true);
        QObject* gauge = itemOf(meter)->findChild<QObject*>("gauge");
        QVERIFY(gauge);
        QCOMPARE(gauge->property("minimumValue").toDouble(), -36.0);
        // The span of 60 dB has ten steps of 6 dB, and counting both ends makes 11 marks.
        QCOMPARE(gauge->property("scaleItems").toList().size(), 11); // every 6 dB from -36 to 24
    }
};

VLR_TEST_MAIN(TestWidgetsMeter)
#include "tst_widgets_meter.moc"
