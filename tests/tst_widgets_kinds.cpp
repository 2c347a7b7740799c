// Panel link, command button, text link and level buttons: panel controls built as the control-panel
// reader builds them, driven through their QML items (mouse clicks on an offscreen window, or the calls
// the items make), with what reaches the protocol seen as the device text.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "HQDXLink.h"
#include "MeterGaugeLocalization.h"
#include "WCmdButton.h"
#include "WLevelButtons.h"
#include "WPanelLink.h"
#include "WSlider.h"
#include "WTextLink.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <limits>

using namespace WidgetTest;

namespace {
// Attributes for a control whose item counts in whole steps of 0.5, so a position is twice the
// device value: a range of -60 to 12 gives positions -120 to 24, and the text "-11.0" belongs to
// position -22. The expected positions in the level tests follow from this step.
Keys levelAttributes(const QString& minimum, const QString& maximum, const QString& units = QStringLiteral("dB"))
{
    return {{"transform", "strV"}, {"format", "nn.n"}, {"minimum", minimum}, {"maximum", maximum},
            {"step", "0.5"},       {"units", units},   {"struct", "1"},       {"index1", "1"}};
}

// These go to the control, not to the widget. The text link tests expect whole numbers without a
// decimal, such as "4" or "-1", at the protocol.
const Keys TextLinkAttributes = {{"struct", "4"}, {"format", "nn"}, {"transform", "bin8"}};
// Geometry joined with + to the keys of a single test, so that the widget has an area that can be
// hit by the mouse. Two widgets that both use it lie on top of each other, so a test that clicks
// needs them apart.
const Keys Rect = {{"x", "20"}, {"y", "20"}, {"width", "80"}, {"height", "30"}};

// Gives null when no item of that name exists yet. Tests use this in both directions: null proves
// that nothing has been drawn, non-null that the first show created the drawing.
QQuickItem* child(QQuickItem* item, const char* name)
{
    return findItem(item, QString::fromLatin1(name));
}

// The window has to be shown first, because the click is delivered to it at the item's centre.
// QVERIFY2 returns from this helper and not from the calling test: a null item is recorded as a
// failure and the click is skipped, but the caller goes on to its next line.
void click(WidgetScene& scene, QQuickItem* item)
{
    QVERIFY2(item, "nothing to click");
    QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(item));
}
} // namespace

// Each test builds its own scene and control, takes the widget's QML item from it, and drives one
// side while watching the other. Device replies go in through the control's transform and are read
// back as item properties; clicks go in through the window and are read back from the send
// recorder. Items are built when the control is first made visible, so a test that looks for a
// caption or a button calls setVisible(true) before it, and one that uses the mouse also shows the
// scene.
class TestWidgetKinds : public QObject
{
    Q_OBJECT

private slots:
    // Set before each test function, because the effect of failOnWarning ends with the function it
    // was set in. A warning that names one of the control QML files, such as a failed binding,
    // then fails the test even if its comparisons pass.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/"))); }

    // --- panel link ------------------------------------------------------------------------------------------

    void panelLinkKeys_data()
    {
        // Rows without an "imagevalid" key expect imageValid to be false, so text mode is also the
        // default.
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<bool>("imageValid");
        QTest::addColumn<bool>("keepImageInBounds");
        QTest::addColumn<QString>("imagePath");
        QTest::newRow("text mode") << Keys{{"imagevalid", "Text"}} << false << false << "";
        QTest::newRow("image mode") << Keys{{"imagevalid", "Image"}, {"imagepath", "../images/ledOn.png"}} << true
                                    << false << "../images/ledOn.png";
        // The comparison is case-sensitive: "Text" means text mode, while "text" counts as some
        // other mode and turns the picture on.
        QTest::newRow("any other mode shows the picture") << Keys{{"imagevalid", "text"}} << true << false << "";
        // The value "0" does not switch this off; the row expects true for it.
        QTest::newRow("keep in bounds with 0") << Keys{{"keepImageInBounds", "0"}} << false << true << "";
        // An empty path does not fall back to text mode. The mode comes from "imagevalid" alone.
        QTest::newRow("empty image path") << Keys{{"imagepath", ""}, {"imagevalid", "Image"}} << true << false << "";
    }

    void panelLinkKeys()
    {
        QFETCH(Keys, keys);
        QFETCH(bool, imageValid);
        QFETCH(bool, keepImageInBounds);
        QFETCH(QString, imagePath);
        WidgetScene scene;
        // A panel link needs neither a device node nor control attributes, hence the null node and
        // the empty last argument.
        CControl* control = scene.makeControl(nullptr, "Link", "PanelLink",
                                              {{"panellink", Rect + Keys{{"text", "Next"}} + keys}}, {});
        auto* link = widgetOf<WPanelLink>(control, "panellink");
        QVERIFY(link);
        QQuickItem* item = itemOf(link);
        QVERIFY(item);
        QCOMPARE(item->property("imageValid").toBool(), imageValid);
        QCOMPARE(item->property("keepImageInBounds").toBool(), keepImageInBounds);
        QCOMPARE(item->property("imagePath").toString(), imagePath);
        QVERIFY(!child(item, "caption")); // the control is not shown yet: nothing is drawn
        control->setVisible(true);
        QQuickItem* caption = child(item, "caption");
        QQuickItem* picture = child(item, "picture");
        QVERIFY(caption && picture);
        // Both items exist after the show, whatever the mode. The mode decides which of the two is
        // visible, so finding an item by name does not tell that the user sees it.
        QCOMPARE(caption->isVisible(), !imageValid);
        QCOMPARE(picture->isVisible(), imageValid);
    }

    // "buttonmode" sets a property the link does not draw; "hasBorder" shows a border.
    void panelLinkButtonModeAndBorder()
    {
        WidgetScene scene;
        CControl* control = scene.makeControl(
            nullptr, "Link", "PanelLink", {{"panellink", Rect + Keys{{"buttonmode", "Button"}, {"hasBorder", "1"}}}}, {});
        QQuickItem* item = itemOf(control->findWidget(QStringLiteral("panellink")));
        QVERIFY(item);
        QCOMPARE(item->property("buttonMode").toBool(), true);
        QCOMPARE(item->property("hasBorder").toBool(), true);
        // Writing a property that the QML item does not declare would add it as a dynamic
        // property, and the two comparisons above would still pass on the value read back. An
        // empty list proves that both names are declared by the item.
        QCOMPARE(item->dynamicPropertyNames(), QList<QByteArray>());
    }

    // A burst of clicks within the jump delay makes one jump, after the last click.
    void panelLinkBurstJumpsOnce()
    {
        WidgetScene scene;
        MModel model;
        // The model is handed in as the last argument because a jump is observed as its
        // reloadCanvas signal.
        CControl* control = scene.makeControl(nullptr, "Link", "PanelLink",
                                              {{"panellink", Rect + Keys{{"text", "Next"}, {"imagevalid", "Text"},
                                                                          {"path", "..\\Main\\Page 2"}}}},
                                              {}, &model);
        control->setVisible(true);
        scene.show();
        auto* link = widgetOf<WPanelLink>(control, "panellink");
        QVERIFY(link);
        // The path is kept as it was written, with its backslashes and the leading "..", each
        // doubled backslash in the source being one in the string.
        QCOMPARE(link->getTargetPath(), QStringLiteral("..\\Main\\Page 2"));
        QSignalSpy jumps(&model, &MModel::reloadCanvas);
        // The click reaches the widget through the item: a jump waits, or (on a machine slow enough that
        // the delay ran out within the click) has been made.
        QElapsedTimer clicking;
        clicking.start();
        click(scene, itemOf(link));
        const qint64 clickMs = clicking.elapsed();
        const bool pending = link->isJumpPending();
        // One click gives one jump that is either waiting or made: 0 + 1 normally, 1 + 0 when the
        // delay ran out during the click. A sum of 0 means the click never arrived, and 2 means
        // that a jump was made and another one is still waiting.
        QCOMPARE(jumps.count() + int(pending), 1);
        // A jump that is no longer pending is accepted only if the click itself took at least the
        // jump delay. A faster click with no pending jump means it was made at once.
        QVERIFY2(pending || clickMs >= WPanelLink::JumpDelayMs, "the jump did not wait for further clicks");
        // A second click while the jump waits: the press and release reach the item with no pass of the
        // event loop between them, so the waiting jump cannot run out before the click restarts it.
        click(scene, itemOf(link));
        // If the first jump was still waiting, the second click restarts it and one jump results.
        // If it had already been made, the second click causes a jump of its own, which makes two.
        const int expected = pending ? 1 : 2;
        QTRY_COMPARE(jumps.count(), expected);
        QVERIFY(!link->isJumpPending());
        // The comparison above stops polling as soon as the count is reached, so a surplus jump
        // could still follow. This pause gives it time to show up before the count is compared
        // again.
        wait(30);
        QCOMPARE(jumps.count(), expected);
    }

    // --- command button --------------------------------------------------------------------------------------

    void commandButtonImage_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hasImage");
        QTest::addColumn<QString>("image");
        // A bare name is completed to a path: "mute_on" gets "../images/" in front and ".png"
        // behind. The next row shows that a value which already has both is left as it is.
        QTest::newRow("image name") << "mute_on" << true << "../images/mute_on.png";
        QTest::newRow("path with extension") << "../images/ledOn.png" << true << "../images/ledOn.png";
        // An empty value clears hasImage as well as the path, so no incomplete path such as
        // "../images/.png" is formed.
        QTest::newRow("empty hides") << "" << false << "";
    }

    void commandButtonImage()
    {
        QFETCH(QString, value);
        QFETCH(bool, hasImage);
        QFETCH(QString, image);
        WidgetScene scene;
        CControl* control =
            scene.makeControl(nullptr, "Cmd", "CommandButton", {{"cmdbutton", Rect + Keys{{"onimage", value}}}}, {});
        QQuickItem* item = itemOf(control->findWidget(QStringLiteral("cmdbutton")));
        QVERIFY(item);
        QCOMPARE(item->property("hasImage").toBool(), hasImage);
        QCOMPARE(item->property("image").toString(), image);
    }

    // A one-character caption is drawn larger than a longer one; title and picture show together.
    void commandButtonCaption_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("factor");
        QTest::newRow("one character") << "+" << 1.0;
        QTest::newRow("two characters") << "Go" << 0.625;
    }

    void commandButtonCaption()
    {
        QFETCH(QString, title);
        QFETCH(double, factor);
        WidgetScene scene;
        CControl* control = scene.makeControl(
            nullptr, "Cmd", "CommandButton",
            {{"cmdbutton", Keys{{"height", "32"}, {"title", title}, {"onimage", "mute_on"}, {"imagesize", "0.5"}}}}, {});
        QQuickItem* item = itemOf(control->findWidget(QStringLiteral("cmdbutton")));
        QVERIFY(item);
        QCOMPARE(item->property("hasText").toBool(), true);
        QCOMPARE(item->property("hasImage").toBool(), true);
        QCOMPARE(item->property("imageSize").toDouble(), 0.5);
        // The item's textSize is the same 18 in both rows. The reduction for longer captions is
        // made where the caption's font is set, not in this property.
        const double textSize = item->property("textSize").toDouble();
        QCOMPARE(textSize, 18.0);
        control->setVisible(true);
        QQuickItem* caption = child(item, "caption");
        QVERIFY(caption);
        // The pixel size is a whole number, cut and not rounded: 18 * 1.0 gives 18 for "+", and 18
        // * 0.625 = 11.25 gives 11 for "Go".
        QCOMPARE(caption->property("font").value<QFont>().pixelSize(), int(textSize * factor));
    }

    // A press on a command button linked to a fader flashes and changes nothing on the fader.
    void commandButtonPressSendsNothing()
    {
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        // The two widgets name each other through "id" and "link", and the button also carries the
        // command "up", so the test covers a button that is set up to act on the fader.
        CControl* control = scene.makeControl(
            node, "Level 1", "Slider",
            {{"slider", {{"id", "1"}, {"link", "2"}}},
             {"cmdbutton", Rect + Keys{{"id", "2"}, {"link", "1"}, {"command", "up"}, {"title", "Up"}}}},
            levelAttributes("-60", "12"));
        control->setVisible(true);
        scene.show();
        auto* command = widgetOf<WCmdButton>(control, "cmdbutton");
        auto* fader = widgetOf<WSlider>(control, "slider");
        QVERIFY(command && fader);
        QQuickItem* commandItem = itemOf(command);
        QQuickItem* faderItem = itemOf(fader);
        QVERIFY(commandItem && faderItem);
        // Checked before the press: without a resolved link, an unchanged fader would prove
        // nothing.
        QCOMPARE(command->getLinkedWidget(), fader);
        const int value = faderItem->property("value").toInt();
        QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(commandItem));
        // Read between press and release, while the flash is on. After the release the test polls,
        // since the flash may take a moment to end.
        QCOMPARE(commandItem->property("flash").toBool(), true);
        QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(commandItem));
        QTRY_COMPARE(commandItem->property("flash").toBool(), false);
        QCOMPARE(faderItem->property("value").toInt(), value);
        QVERIFY(protocol.sent.isEmpty());
    }

    // --- text link -------------------------------------------------------------------------------------------

    void textLinkKeys_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("text");
        // The two index columns differ for a link without a number: the widget keeps -1, which is
        // also what it sends, while the item stays at 0.
        QTest::addColumn<int>("index");      // the widget's
        QTest::addColumn<int>("itemIndex");  // the item's
        QTest::addColumn<QString>("sent");   // after a click
        // A "?" takes the value from the node, here the text from "label=Evening" and the number
        // from "index=4".
        QTest::newRow("node's set") << Keys{{"text", "?"}, {"index", "?"}} << "Evening" << 4 << 4 << "4";
        QTest::newRow("own number") << Keys{{"text", "Day"}, {"paramidx", "2"}} << "Day" << 2 << 2 << "2";
        // Text that cannot be read as a number becomes 0, not -1. The -1 is left for a link with
        // no number key at all.
        QTest::newRow("not a number") << Keys{{"paramidx", "two"}} << "" << 0 << 0 << "0";
        // A link without a number keeps sending -1, as the button keeps its own default.
        QTest::newRow("no number") << Keys{{"text", "Any"}} << "Any" << -1 << 0 << "-1";
        QTest::newRow("title is not the text") << Keys{{"title", "Other"}, {"paramidx", "1"}} << "" << 1 << 1 << "1";
    }

    void textLinkKeys()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(int, itemIndex);
        QFETCH(QString, sent);
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Evening", "index=4"}, &protocol);
        CControl* control =
            scene.makeControl(node, "Set", "ParamSet", {{"textlink", Rect + keys}}, TextLinkAttributes);
        auto* link = widgetOf<WTextLink>(control, "textlink");
        QVERIFY(link);
        QQuickItem* item = itemOf(link);
        QVERIFY(item);
        QCOMPARE(item->property("text").toString(), text);
        QCOMPARE(link->getIndex(), index);
        QCOMPARE(item->property("index").toInt(), itemIndex);
        control->setVisible(true);
        scene.show();
        click(scene, item);
        // Compared without polling, so the send has to be made by the time the click returns. The
        // list also has to hold exactly one entry: a click that sent twice would fail here.
        QCOMPARE(protocol.texts(), QStringList{sent});
        // The highlight waits for the device.
        QCOMPARE(item->property("isCurrent").toBool(), false);
    }

    // Replies set "current" in every link bound to the transform; the link whose number it is is drawn current.
    void textLinkReplies()
    {
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Sets"}, &protocol);
        // Both links share one rectangle and so overlap. That does no harm here, because the test
        // sends replies and does not click.
        CControl* control = scene.makeControl(node, "Set", "ParamSet",
                                              {{"textlink", Rect + Keys{{"id", "1"}, {"paramidx", "1"}, {"text", "A"}}},
                                               {"textlink", Rect + Keys{{"id", "2"}, {"paramidx", "2"}, {"text", "B"}}}},
                                              TextLinkAttributes);
        // Looked up by ID, since both widgets are of the kind "textlink" and the name could not
        // tell them apart.
        QQuickItem* first = itemOf(control->findWidget(1u));
        QQuickItem* second = itemOf(control->findWidget(2u));
        QVERIFY(first && second && control->getTransform());
        QString reply = QStringLiteral("2");
        control->getTransform()->setReplyData(reply);
        // One reply reaches both items, and each compares it with its own number: with current =
        // 2, the link numbered 1 is not current and the link numbered 2 is.
        QCOMPARE(first->property("current").toInt(), 2);
        QCOMPARE(second->property("current").toInt(), 2);
        QCOMPARE(first->property("isCurrent").toBool(), false);
        QCOMPARE(second->property("isCurrent").toBool(), true);
        control->setVisible(true);
        QQuickItem* caption = child(second, "caption");
        QQuickItem* otherCaption = child(first, "caption");
        QVERIFY(caption && otherCaption);
        // The expected colours are read from the skin object and not written out, so a change of
        // skin colours does not break the test.
        QCOMPARE(caption->property("color").value<QColor>(), scene.intrf->property("accentColor").value<QColor>());
        QCOMPARE(otherCaption->property("color").value<QColor>(), scene.intrf->property("linkInActive").value<QColor>());
        QVERIFY(protocol.sent.isEmpty());
    }

    // --- level buttons ---------------------------------------------------------------------------------------

    // The value text for a reply, with its units and range.
    void levelValueText_data()
    {
        QTest::addColumn<Keys>("attributes");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("valueText");
        // -7.3 / 0.5 is -14.6, which goes to the nearest step, -15. The text still shows the reply
        // as it came, not the -7.5 of that step.
        QTest::newRow("half step") << levelAttributes("-60", "12") << "-7.3" << -15 << "-7.3";
        // A reply beyond the range is limited before it is shown: 20 becomes 12, position 24, and
        // the text follows the limited value.
        QTest::newRow("above the range") << levelAttributes("-60", "12") << "20" << 24 << "12.0";
        // The percentage is the share of the range: (-24 + 60) / 72 is one half, so 50%, while the
        // position stays in steps at -48.
        QTest::newRow("percent") << levelAttributes("-60", "12", "pct") << "-24" << -48 << "50%";
        // With equal ends the range has no width to divide by, and the text is expected to be 0%.
        QTest::newRow("percent, equal ends") << levelAttributes("0", "0", "pct") << "0" << 0 << "0%";
    }

    void levelValueText()
    {
        QFETCH(Keys, attributes);
        QFETCH(QString, reply);
        QFETCH(int, value);
        QFETCH(QString, valueText);
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        CControl* control = scene.makeControl(node, "Level 1", "LevelButtons", {{"levelbutton", {{"x", "0"}}}}, attributes);
        QQuickItem* item = itemOf(control->findWidget(QStringLiteral("levelbutton")));
        QVERIFY(item && control->getTransform());
        QString text = reply;
        control->getTransform()->setReplyData(text);
        QCOMPARE(item->property("value").toInt(), value);
        QCOMPARE(item->property("valueText").toString(), valueText);
        QVERIFY(protocol.sent.isEmpty());
    }

    // Each press is sent within the click, also at the end of the range.
    void levelPressSendsAtOnce_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("value");
        // The reply -10.5 sets position -21, and one press of minus goes a single step down to
        // -22, which is sent as -11.0.
        QTest::newRow("minus") << "-10.5" << "minus" << "-11.0" << -22;
        // At the top the position cannot rise above 24, but the press still sends the unchanged
        // 12.0.
        QTest::newRow("plus at the top") << "12" << "plus" << "12.0" << 24;
    }

    void levelPressSendsAtOnce()
    {
        QFETCH(QString, start);
        QFETCH(QString, button);
        QFETCH(QString, sent);
        QFETCH(int, value);
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        CControl* control = scene.makeControl(node, "Level 1", "LevelButtons",
                                              {{"levelbutton", {{"height", "240"}, {"width", "60"}}}},
                                              levelAttributes("-60", "12"));
        QQuickItem* item = itemOf(control->findWidget(QStringLiteral("levelbutton")));
        QVERIFY(item && control->getTransform());
        QString reply = start;
        // The start value arrives as a device reply before the click, so the step is taken from
        // the device's value and not from the starting position.
        control->getTransform()->setReplyData(reply);
        control->setVisible(true);
        scene.show();
        QQuickItem* pressed = child(item, button.toLatin1().constData());
        QVERIFY(pressed);
        click(scene, pressed);
        // No polling here either: the value has to be at the protocol when the click returns,
        // unlike the fader, whose sends wait for a delay.
        QCOMPARE(protocol.texts(), QStringList{sent});
        QCOMPARE(item->property("valueText").toString(), sent);
        QCOMPARE(item->property("value").toInt(), value);
    }

    // Holding "+" repeats every 200 ms after the press-and-hold delay, and stops on release.
    void levelHoldRepeats()
    {
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        CControl* control = scene.makeControl(node, "Level 1", "LevelButtons",
                                              {{"levelbutton", {{"height", "240"}, {"width", "60"}}}},
                                              levelAttributes("-60", "12"));
        QQuickItem* item = itemOf(control->findWidget(QStringLiteral("levelbutton")));
        QVERIFY(item);
        control->setVisible(true);
        scene.show();
        QQuickItem* plus = child(item, "plus");
        QVERIFY(plus);
        const QPoint at = WidgetScene::centreOf(plus);
        QTest::mousePress(&scene.window, Qt::LeftButton, Qt::NoModifier, at);
        // The button stays pressed while this polls. Five sends need the press-and-hold delay and
        // several repeats, so the limit of 6 s leaves a slow machine plenty of room.
        QTRY_VERIFY_WITH_TIMEOUT(protocol.sent.size() >= 5, 6000);
        // The timer that runs while the button is held is the repeat; its period is the value.
        QList<int> running;
        // The QML timer's class is private to Qt, so it is recognised by its class name. The
        // search has to come before the release, which stops the repeat.
        for (QObject* object : plus->findChildren<QObject*>()) {
            if (object->inherits("QQmlTimer") && object->property("running").toBool())
                running.append(object->property("interval").toInt());
        }
        // Released before the comparisons, because a failing one returns from the test and would
        // leave the button held down.
        QTest::mouseRelease(&scene.window, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(running, QList<int>{200});
        // No repeat comes sooner (a coarse timer may be 5 % early); the quickest is not much later.
        const QList<SendRecorder::Sent> sent = protocol.sent;
        qint64 quickestMs = std::numeric_limits<qint64>::max();
        for (int i = 1; i < sent.size(); ++i) {
            const qint64 gapMs = (sent[i].atNs - sent[i - 1].atNs) / 1000000;
            QVERIFY2(gapMs >= 180, qPrintable(QString::number(gapMs)));
            quickestMs = qMin(quickestMs, gapMs);
            // Without a reply the value starts at 0 and each send is one step further: the entry
            // at index 1 is "1.0" and the entry at index 4 is "2.5". A skipped or doubled step
            // would shift the texts.
            QCOMPARE(sent[i].text, QString::number(0.5 * (i + 1), 'f', 1));
        }
        // The upper limit applies to the shortest gap alone, since a busy machine can stretch
        // single gaps.
        QVERIFY2(quickestMs <= 200 + 150, qPrintable(QString::number(quickestMs)));
        const int count = int(protocol.sent.size());
        // 450 ms cover two periods of 200 ms, so a repeat that went on would add two sends. The
        // check below tolerates one.
        wait(450);
        QVERIFY(protocol.sent.size() <= count + 1);
    }

    // The caption's placeholders; a digital-link title without a channel number leaves the caption alone.
    void levelCaption_data()
    {
        QTest::addColumn<QString>("node"); // "link card", "block" or "none"
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("label") << "block" << "Level 1" << "*LABEL*" << "Stage";
        // The placeholder is replaced inside the text, and what follows it is kept.
        QTest::newRow("label and more") << "block" << "Level 1" << "*LABEL* Level" << "Stage Level";
        // On a link card the channel number at the end of the title picks the input: "Level 3"
        // joins the node's "Stage" and its label3 "Mic C" with a hyphen. On the plain block above,
        // "*LABEL*" gives the node's label alone.
        QTest::newRow("label on a link card") << "link card" << "Level 3" << "*LABEL*" << "Stage-Mic C";
        QTest::newRow("title on a link card") << "link card" << "Level 2" << "*TITLE*" << "Stage-Mic B";
        QTest::newRow("label, title without number") << "link card" << "Level" << "*LABEL*" << "*LABEL*";
        QTest::newRow("title, title without number") << "link card" << "Level" << "*TITLE*" << "*TITLE*";
        // A number without a matching channel gives an empty caption, whereas a title with no
        // number at all leaves the placeholder standing.
        QTest::newRow("title, not a channel") << "link card" << "Level 9" << "*TITLE*" << "";
        QTest::newRow("title without node") << "none" << "Level 1" << "*TITLE*" << "Level 1";
        QTest::newRow("title on another node") << "block" << "Level 1" << "*TITLE*" << "*TITLE*";
    }

    void levelCaption()
    {
        QFETCH(QString, node);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        WidgetScene scene;
        SendRecorder protocol;
        // Stays null for "none", the case where "*TITLE*" is replaced by the control's own title.
        HNode* n = nullptr;
        if (node == QLatin1String("link card"))
            n = makeNode({"title=QDXLink 8x8", "label=Stage", "label1=Mic A", "label2=Mic B", "label3=Mic C"},
                         &protocol, new HQDXLink());
        else if (node == QLatin1String("block"))
            n = makeNode({"title=Gain", "label=Stage"}, &protocol);
        CControl* control = scene.makeControl(n, title, "LevelButtons", {{"levelbutton", {{"text", text}}}},
                                              levelAttributes("-60", "12"));
        WWidget* levels = control->findWidget(QStringLiteral("levelbutton"));
        QVERIFY(levels);
        QCOMPARE(levels->getText(), shown);
    }

    // --- first show ------------------------------------------------------------------------------------------

    // A control draws nothing until it is first shown; what its widget wrote meanwhile (a reply, a text) is
    // what it then draws. The written properties are name=value; "intrf:name" expects the skin's colour of
    // that name; a property of the form "a/b" expects the ratio of the drawn item's a to the item b's a.
    void valueWrittenBeforeFirstShowIsDrawn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        QTest::newRow("meter caption") << "meter" << QStringList{"text=Out 1"} << "caption" << "text" << "Out 1";
        // The level is drawn as a share of the bar: 0.4 is expected for the height of "segment1"
        // divided by the height of "bar", whatever the bar's size in pixels.
        QTest::newRow("meter level") << "meter" << QStringList{"colorStopPoint1=0.4"} << "segment1" << "height/bar"
                                     << "0.4";
        QTest::newRow("meter level colour") << "meter" << QStringList{"colorAtPoint1=#00ff00"} << "segment1"
                                            << "color" << "#00ff00";
        QTest::newRow("meter peak") << "meter" << QStringList{"isPeakEnabled=true", "peakLevelPoint=0.25"} << "peak"
                                    << "visible" << "true";
        QTest::newRow("meter image caption") << "meterimage" << QStringList{"text=Hall"} << "caption" << "text"
                                             << "Hall";
        QTest::newRow("meter image level") << "meterimage" << QStringList{"imageOpacity=0.5"} << "picture"
                                           << "opacity" << "0.5";
        QTest::newRow("drop list entry") << "droplist" << QStringList{"currentIndex=2", "currentText=Preset 3"}
                                         << "field" << "text" << "Preset 3";
        // The number 4 is Qt::AlignHCenter, and reading the enum property as a string gives its
        // name.
        QTest::newRow("drop list alignment") << "droplist" << QStringList{"horizontalAlignment=4"} << "field"
                                             << "horizontalAlignment" << "AlignHCenter";
        QTest::newRow("text link current") << "textlink"
                                           << QStringList{"text=A", "hasText=true", "index=2", "current=2"}
                                           << "caption" << "color" << "intrf:accentColor";
        QTest::newRow("text link not current") << "textlink"
                                               << QStringList{"text=A", "hasText=true", "index=1", "current=2"}
                                               << "caption" << "color" << "intrf:linkInActive";
        QTest::newRow("text link text") << "textlink" << QStringList{"text=Scene A", "hasText=true"} << "caption"
                                        << "text" << "Scene A";
        QTest::newRow("level buttons value") << "levelbutton" << QStringList{"text=Gain", "valueText=-6.0 dB"}
                                             << "caption" << "text" << "Gain\n-6.0 dB";
        QTest::newRow("panel link text") << "panellink" << QStringList{"text=Stage"} << "caption" << "text"
                                         << "Stage";
        QTest::newRow("panel link picture") << "panellink" << QStringList{"imageValid=true"} << "picture"
                                            << "visible" << "true";
        QTest::newRow("command button text") << "cmdbutton" << QStringList{"text=Go", "hasText=true"} << "caption"
                                             << "text" << "Go";
    }

    void valueWrittenBeforeFirstShowIsDrawn()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, written);
        QFETCH(QString, drawn);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        // Declared before the scene and therefore destroyed after it: the context property does
        // not own the object, and the engine inside the scene must not outlive it.
        MeterGaugeLocalization measures; // what the application hands every scene's meters
        WidgetScene scene;
        // Has to be set before scene.make, because the meter's QML looks this name up when it is
        // created.
        scene.engine.rootContext()->setContextProperty(QStringLiteral("MeterGaugeLocalValue"), &measures);
        // This shows the window and not the widget. The widget stays undrawn until its own
        // setVisible(true) below.
        scene.show();
        WWidget* widget = scene.make(kind);
        QVERIFY(widget);
        QQuickItem* item = itemOf(widget);
        QVERIFY(item);
        item->setSize(QSizeF(80, 300));
        for (const QString& pair : std::as_const(written)) {
            // Splits at the first "=", so the value may itself contain one, and it may hold
            // spaces, as in "text=Out 1".
            const int equals = pair.indexOf(QLatin1Char('='));
            widget->setProperty(pair.left(equals).toLatin1().constData(), pair.mid(equals + 1));
        }
        QVERIFY(!child(item, drawn.toLatin1().constData())); // never shown: nothing drawn yet
        widget->setVisible(true);
        QQuickItem* shown = child(item, drawn.toLatin1().constData());
        QVERIFY(shown);
        const QStringList ratio = property.split(QLatin1Char('/'));
        if (ratio.size() == 2) {
            QQuickItem* whole = child(item, ratio.at(1).toLatin1().constData());
            // The reference item must exist and have a size above zero, otherwise the division
            // below would have no meaningful result.
            QVERIFY(whole && whole->property(ratio.at(0).toLatin1().constData()).toDouble() > 0);
            QCOMPARE(shown->property(ratio.at(0).toLatin1().constData()).toDouble()
                         / whole->property(ratio.at(0).toLatin1().constData()).toDouble(),
                     expected.toDouble());
        } else if (expected.startsWith(QLatin1String("intrf:"))) {
            // The prefix "intrf:" is six characters long, and what follows it is the name of the
            // skin property.
            QCOMPARE(shown->property(property.toLatin1().constData()).value<QColor>(),
                     scene.intrf->property(expected.mid(6).toLatin1().constData()).value<QColor>());
        } else {
            // Compared as text, which lets one column of expected strings serve different property
            // types: a bool reads "true", an opacity "0.5" and a colour "#00ff00".
            QCOMPARE(shown->property(property.toLatin1().constData()).toString(), expected);
        }
    }
};

// The class carries Q_OBJECT in a .cpp file, so the moc output has to be included after it.
// Without it the class would have no meta-object and its test slots could not be found.
VLR_TEST_MAIN(TestWidgetKinds)
#include "tst_widgets_kinds.moc"
