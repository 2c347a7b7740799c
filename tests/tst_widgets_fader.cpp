// The fader on the main road: a panel control with a fader, its value text and its caption, built as the
// control-panel reader builds it, driven through the fader's QML item (mouse drags on an offscreen window,
// or the calls the item makes during a drag), with the sends seen at the protocol.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "HQDXLink.h"
#include "WLabel.h"
#include "WSlider.h"
#include "WTextEdit.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>

using namespace WidgetTest;

namespace {
Keys faderAttributes(const QString& minimum, const QString& maximum, const QString& step,
                     const QString& units = QStringLiteral("dB"))
{
    return {{"transform", "strV"}, {"format", "nn.n"}, {"minimum", minimum}, {"maximum", maximum},
            {"step", step},        {"units", units},   {"struct", "1"},       {"index1", "1"}};
}

// The widgets of a fader control: the fader (ID 1) and its value text (ID 2) name each other.
const QList<WidgetElement> FaderWidgets = {
    {"slider", {{"x", "100"}, {"y", "50"}, {"id", "1"}, {"link", "2"}}},
    {"textedit", {{"x", "100"}, {"y", "380"}, {"id", "2"}, {"link", "1"}}},
};
} // namespace

class TestFader : public QObject
{
    Q_OBJECT

private:
    struct Fader
    {
        CControl* control = nullptr;
        WSlider* fader = nullptr;
        WTextEdit* text = nullptr;
        QQuickItem* item = nullptr;

        // The fader and its item are there (the text field is optional): checked before a test uses them.
        bool made() const { return fader && item; }
    };

    Fader makeFader(WidgetScene& scene, SendRecorder& protocol, const Keys& attributes,
                    const QList<WidgetElement>& widgets = FaderWidgets)
    {
        Fader f;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        f.control = scene.makeControl(node, "Level 1", "Slider", widgets, attributes);
        f.fader = widgetOf<WSlider>(f.control, "slider");
        f.text = widgetOf<WTextEdit>(f.control, "textedit");
        f.item = itemOf(f.fader);
        return f;
    }

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/"))); }

    // Step, range and the first value; the value text shows the fader's starting value.
    void configure_data()
    {
        QTest::addColumn<Keys>("attributes");
        QTest::addColumn<double>("minimumValue");
        QTest::addColumn<double>("maximumValue");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("half dB steps") << faderAttributes("-60", "12", "0.5") << -120.0 << 24.0 << 0 << "0.0";
        QTest::newRow("no step") << faderAttributes("-60", "12", "0") << -60.0 << 12.0 << 0 << "0.0";
        QTest::newRow("too small a step") << faderAttributes("-60", "12", "0.01") << -60.0 << 12.0 << 0 << "0.0";
        QTest::newRow("range above zero") << faderAttributes("10", "20", "0.5") << 20.0 << 40.0 << 20 << "10.0";
        QTest::newRow("range below zero") << faderAttributes("-20", "-10", "0.5") << -40.0 << -20.0 << -20
                                          << "-10.0";
        QTest::newRow("percent") << faderAttributes("-60", "12", "0.5", "pct") << -120.0 << 24.0 << 0 << "83%";
        QTest::newRow("Pct is no percent") << faderAttributes("-60", "12", "0.5", "Pct") << -120.0 << 24.0 << 0
                                           << "0.0";
        QTest::newRow("range without travel") << faderAttributes("0", "0", "0.5", "pct") << 0.0 << 0.0 << 0 << "0%";
    }

    void configure()
    {
        QFETCH(Keys, attributes);
        QFETCH(double, minimumValue);
        QFETCH(double, maximumValue);
        QFETCH(int, value);
        QFETCH(QString, shown);
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, attributes);
        QVERIFY(f.made());
        QCOMPARE(f.item->property("minimumValue").toDouble(), minimumValue);
        QCOMPARE(f.item->property("maximumValue").toDouble(), maximumValue);
        QCOMPARE(f.item->property("value").toInt(), value);
        QCOMPARE(f.text->getText(), shown);
        QVERIFY(protocol.sent.isEmpty());
    }

    // Moves within one send delay make one send, of the newest value.
    void throttle()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        f.fader->setIsSendNeeded(true);
        f.fader->outputValue(-20);
        f.fader->outputValue(-21);
        f.fader->outputValue(-22);
        QVERIFY(protocol.sent.isEmpty());
        QTRY_COMPARE(protocol.texts(), QStringList{"-11.0"});
        QCOMPARE(f.text->getText(), QStringLiteral("-11.0"));
        QVERIFY(!f.fader->isSendPending()); // nothing more can go out
        QCOMPARE(protocol.sent.size(), 1);

        // A position whose value was the last one sent starts nothing.
        f.fader->outputValue(-22);
        QVERIFY(!f.fader->isSendPending());
        QCOMPARE(protocol.sent.size(), 1);
    }

    // A drag with the mouse: at most one send per delay, the first no later than one delay after the first
    // move, the last one carrying where the knob ended.
    void mouseDrag()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        f.control->setVisible(true);
        scene.show();
        auto* knob = f.item->findChild<QQuickItem*>(QStringLiteral("knob"));
        QVERIFY(knob);
        // The knob settles where the starting value puts it: position 0 of -120 .. 24.
        QTRY_COMPARE(qRound(knob->y()), qRound(295 - 120 * 295 / 144.0));

        QPoint at = WidgetScene::centreOf(knob);
        QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, at);
        QElapsedTimer drag;
        drag.start();
        qint64 firstMoveNs = -1;
        for (int i = 0; i < 30; ++i) {
            at += QPoint(0, 4);
            if (firstMoveNs < 0)
                firstMoveNs = protocol.clock.nsecsElapsed();
            QTest::mouseMove(&scene.window, at);
            wait(4);
        }
        QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, at);
        const qint64 dragMs = drag.elapsed();
        QTRY_VERIFY(!f.fader->isSendPending());

        // The drag lasts several delays: the values go out along the way, not only at the end.
        QVERIFY(protocol.sent.size() >= 2);
        QVERIFY2(protocol.sent.size() <= dragMs / WSlider::SendDelayMs + 1,
                 qPrintable(QStringLiteral("%1 sends in %2 ms").arg(protocol.sent.size()).arg(dragMs)));
        for (int i = 1; i < protocol.sent.size(); ++i) {
            const qint64 gapUs = (protocol.sent.at(i).atNs - protocol.sent.at(i - 1).atNs) / 1000;
            QVERIFY2(gapUs >= 19500, qPrintable(QStringLiteral("sends %1 us apart").arg(gapUs)));
        }
        QVERIFY(protocol.sent.first().atNs - firstMoveNs >= WSlider::SendDelayMs * 1000000LL);
        // Dragged down: lower than the start, and the last send is where the knob is.
        const int position = f.item->property("value").toInt();
        QVERIFY(position < 0);
        QCOMPARE(protocol.sent.last().text, QString::number(position * 0.5, 'f', 1));
        QCOMPARE(f.text->getText(), protocol.sent.last().text);
    }

    // A rotated fader runs along its width, its maximum at the left.
    void rotated()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"),
                            {{"slider", {{"width", "320"}, {"height", "25"}, {"rotation", "90"}, {"id", "1"}}}});
        QVERIFY(f.made());
        f.control->setVisible(true);
        auto* knob = f.item->findChild<QQuickItem*>(QStringLiteral("knob"));
        QVERIFY(knob && f.control->getTransform());
        QString text = QStringLiteral("12");
        f.control->getTransform()->setReplyData(text);
        QTRY_COMPARE(knob->x(), 0.0);
        text = QStringLiteral("-60");
        f.control->getTransform()->setReplyData(text);
        QTRY_COMPARE(knob->x(), 295.0);
        QCOMPARE(knob->y(), 0.0);
    }

    // A press beside the knob takes nothing and sends nothing.
    void pressBesideKnob()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        f.control->setVisible(true);
        scene.show();
        auto* knob = f.item->findChild<QQuickItem*>(QStringLiteral("knob"));
        QVERIFY(knob);
        QPoint at = WidgetScene::centreOf(knob) + QPoint(0, 150);
        QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(&scene.window, at + QPoint(0, 20));
        QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, at + QPoint(0, 20));
        QVERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
        QCOMPARE(f.item->property("value").toInt(), 0);
    }

    // A value written into the item while no drag is in progress only moves the knob.
    void writtenValueIsNotSent()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        f.item->setProperty("value", -30);
        QVERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
    }

    // Device replies move the knob (clamped, to the nearest step) and the value text, and send nothing.
    void reply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("above the range") << "20.0" << 24 << "12.0";
        QTest::newRow("below the range") << "-90" << -120 << "-60.0";
        QTest::newRow("within") << "-6.5" << -13 << "-6.5";
        QTest::newRow("between steps") << "-7.3" << -15 << "-7.3";
    }

    void reply()
    {
        QFETCH(QString, reply);
        QFETCH(int, position);
        QFETCH(QString, shown);
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        QString text = reply;
        QVERIFY(f.control->getTransform());
        f.control->getTransform()->setReplyData(text);
        QCOMPARE(f.item->property("value").toInt(), position);
        QCOMPARE(f.text->getText(), shown);
        QVERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
    }

    // A reply while a send waits: the waiting value is stored but sent only while the user may still be
    // dragging; under subscriptions the device's reply ends the send.
    void replyWhileSendWaits_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("knob moved by the reply") << false << "1.0" << QStringList();
        QTest::newRow("knob stays, polling") << false << "0.0" << QStringList{"5.0"};
        QTest::newRow("knob stays, subscriptions") << true << "0.0" << QStringList();
    }

    void replyWhileSendWaits()
    {
        QFETCH(bool, subscriptions);
        QFETCH(QString, reply);
        QFETCH(QStringList, sent);
        WidgetScene scene;
        SendRecorder protocol;
        protocol.subscriptions = subscriptions;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        f.fader->setIsSendNeeded(true);
        f.fader->outputValue(10);
        QString text = reply;
        QVERIFY(f.control->getTransform());
        f.control->getTransform()->setReplyData(text);
        QTRY_VERIFY(!f.fader->isSendPending());
        QCOMPARE(protocol.texts(), sent);
        QString stored;
        f.control->getTransform()->getData(stored);
        QCOMPARE(stored, QStringLiteral("5.0"));
    }

    // A device value the widget writes into its item is not sent back, even by an item that reports it at
    // once as a move and asks for the send there and then.
    void replyIsNotEchoed()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        std::unique_ptr<QObject> echo(makeEchoItem(
            scene.engine, f.item, f.fader, "value",
            QStringLiteral("widget.setIsSendNeeded(true); widget.outputValue(watched.value); "
                           "widget.onSendDelayTimerTimeout()")));
        QVERIFY(echo);
        QString text = QStringLiteral("-6.5");
        QVERIFY(f.control->getTransform());
        f.control->getTransform()->setReplyData(text);
        QCOMPARE(echo->property("calls").toInt(), 1);
        QCOMPARE(f.item->property("value").toInt(), -13);
        QVERIFY(protocol.sent.isEmpty());
        QTRY_VERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
    }

    // Without a drag the value goes into the transform only; the value text is not told.
    void storedWithoutSend()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        f.fader->setIsSendNeeded(false);
        f.fader->outputValue(4);
        QTRY_VERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
        QString stored;
        QVERIFY(f.control->getTransform());
        f.control->getTransform()->getData(stored);
        QCOMPARE(stored, QStringLiteral("2.0"));
        QCOMPARE(f.text->getText(), QStringLiteral("0.0"));
    }

    void percent_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("top") << 24 << "100%";
        QTest::newRow("bottom") << -120 << "0%";
        QTest::newRow("half way") << -48 << "50%";
    }

    void percent()
    {
        QFETCH(int, position);
        QFETCH(QString, shown);
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5", "pct"));
        QVERIFY(f.made());
        f.fader->setIsSendNeeded(true);
        f.fader->outputValue(position);
        QTRY_COMPARE(protocol.sent.size(), 1);
        QCOMPARE(f.text->getText(), shown);
        QCOMPARE(protocol.sent.first().text, QString::number(position * 0.5, 'f', 1));
    }

    // A widget of the chain that stored a value in the shared transform moves the knob; nothing is sent.
    void linkedValue()
    {
        WidgetScene scene;
        SendRecorder protocol;
        Fader f = makeFader(scene, protocol, faderAttributes("-60", "12", "0.5"));
        QVERIFY(f.made());
        float value = -6.0f;
        QVERIFY(f.control->getTransform());
        f.control->getTransform()->setData(value);
        f.fader->linkValue(f.text);
        QCOMPARE(f.item->property("value").toInt(), -12);

        // Its own report, come back round the chain, changes nothing.
        value = 3.0f;
        f.control->getTransform()->setData(value);
        f.fader->linkValue(f.fader);
        QCOMPARE(f.item->property("value").toInt(), -12);
        QVERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
    }

    // The control's label widget is captioned for "*TITLE*".
    void caption_data()
    {
        QTest::addColumn<QString>("node"); // "link card", "block" or "none"
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("labelText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("link card channel") << "link card" << "Level 3" << "*TITLE*" << "Stage-Mic C";
        QTest::newRow("link card, no number") << "link card" << "Level" << "*TITLE*" << "";
        QTest::newRow("link card, not a channel") << "link card" << "Level 9" << "*TITLE*" << "";
        QTest::newRow("other node") << "block" << "Level 3" << "*TITLE*" << "*TITLE*";
        QTest::newRow("no node") << "none" << "Level 3" << "*TITLE*" << "Level 3";
        QTest::newRow("no placeholder") << "link card" << "Level 3" << "Gain" << "Gain";
    }

    void caption()
    {
        QFETCH(QString, node);
        QFETCH(QString, title);
        QFETCH(QString, labelText);
        QFETCH(QString, shown);
        WidgetScene scene;
        SendRecorder protocol;
        HNode* n = nullptr;
        if (node == QLatin1String("link card"))
            n = makeNode({"title=QDXLink 8x8", "label=Stage", "label1=Mic A", "label2=Mic B", "label3=Mic C"},
                         &protocol, new HQDXLink());
        else if (node == QLatin1String("block"))
            n = makeNode({"title=Gain", "label=Stage"}, &protocol);
        QList<WidgetElement> widgets = FaderWidgets;
        widgets.append({"label", {{"text", labelText}}});
        CControl* control = scene.makeControl(n, title, "Slider", widgets, faderAttributes("-60", "12", "0.5"));
        WWidget* label = control->findWidget(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->getText(), shown);
    }

    void toneEq_data()
    {
        QTest::addColumn<QString>("nodeTitle");
        QTest::addColumn<bool>("toneEq");
        QTest::newRow("ToneEQ") << "ToneEQ" << true;
        QTest::newRow("Tone EQ") << "Tone EQ" << true;
        QTest::newRow("Tone-EQ") << "Tone-EQ" << false;
    }

    void toneEq()
    {
        QFETCH(QString, nodeTitle);
        QFETCH(bool, toneEq);
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"title=" + nodeTitle}, &protocol);
        CControl* control =
            scene.makeControl(node, "Band 1", "Slider", FaderWidgets, faderAttributes("-15", "15", "0.5"));
        auto* fader = widgetOf<WSlider>(control, "slider");
        QVERIFY(fader && itemOf(fader));
        QCOMPARE(fader->getIsToneEqControl(), toneEq);
        control->setVisible(true);
        // The groove above the knob shows it.
        auto* before = itemOf(fader)->findChild<QQuickItem*>(QStringLiteral("grooveBefore"));
        QVERIFY(before);
        const QColor accent = scene.intrf->property("accentColor").value<QColor>();
        QCOMPARE(before->property("color").value<QColor>() == accent, toneEq);
    }

    // A fader without transform sends nothing and shows no reply.
    void withoutTransform()
    {
        WidgetScene scene;
        SendRecorder protocol;
        QTest::ignoreMessage(QtWarningMsg, "Setting a null TTransform on WSlider");
        Fader f = makeFader(scene, protocol, {{"minimum", "-60"}, {"maximum", "12"}, {"step", "0.5"}});
        QVERIFY(f.made());
        f.fader->setIsSendNeeded(true);
        f.fader->outputValue(4);
        QTRY_VERIFY(!f.fader->isSendPending());
        QVERIFY(protocol.sent.isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Cannot set state on WSlider with no TTransform");
        f.fader->setState();
        f.fader->linkValue(f.text);
    }
};

VLR_TEST_MAIN(TestFader)
#include "tst_widgets_fader.moc"
