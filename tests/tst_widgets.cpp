// The widget base, the factory and the widgets that show something (label, image, frame, text edit), driven
// through their QML items in an offscreen scene; and the contract between each kind's widget class and its
// QML file: every property the widget writes must be declared by the item, since Qt would silently turn an
// undeclared name into a property nobody draws.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CAttributes.h"
#include "HQDXLink.h"
#include "MModel.h"
#include "WButton.h"
#include "WFrame.h"
#include "WImage.h"
#include "WLabel.h"
#include "WSlider.h"
#include "WTextEdit.h"

#include <QQmlContext>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace WidgetTest;

namespace {
// An item property as text; enumerations as their number.
QString asText(const QVariant& value)
{
    // QVariant::toString can turn a registered enumeration into its key name, so the number is
    // taken instead. That lets a table row hold plain text such as "4" for a horizontally centred
    // alignment.
    if (value.metaType().flags() & QMetaType::IsEnumeration)
        return QString::number(value.toInt());
    return value.toString();
}

// A fader position counts steps, not units: with a step of 0.5, position 24 stands for 12.0, the
// maximum, and position -12 for -6.0. The format nn.n gives the single decimal that the tests
// expect in the texts sent and shown.
const Keys FaderAttributes = {{"transform", "strV"}, {"format", "nn.n"}, {"minimum", "-60"}, {"maximum", "12"},
                              {"step", "0.5"}, {"struct", "1"}, {"index1", "1"}};
} // namespace

// Each test builds its own WidgetScene, so no widget or control is carried from one test or data
// row to the next. Most tests feed attribute keys to a widget, through makeControl or directly
// through process, and then read the result back from the QML item with getProperty. The functions
// ending in _data fill the table for the test of the same name, which runs once per row.
class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and before each row of a data-driven one. Qt Test drops the
    // failOnWarning patterns when a test function ends, so setting this once for the whole class
    // would cover only the first.
    void init()
    {
        // A binding or type error in a widget's QML file is a fault of that file.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qmlcontrol/")));
    }

    // An empty className marks a kind that the factory must refuse. WFrame appears twice because
    // "bounds" and "frame" share the class and differ only in their QML file, which is why the
    // file is checked as well as the class.
    void factoryMakesEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("file");
        QTest::newRow("bounds") << "bounds" << "WFrame" << "QmlBounds.qml";
        QTest::newRow("frame") << "frame" << "WFrame" << "QmlFrame.qml";
        QTest::newRow("label") << "label" << "WLabel" << "QmlLabel.qml";
        QTest::newRow("image") << "image" << "WImage" << "QmlImage.qml";
        QTest::newRow("textedit") << "textedit" << "WTextEdit" << "QmlTextEdit.qml";
        QTest::newRow("slider") << "slider" << "WSlider" << "QmlFader.qml";
        QTest::newRow("button") << "button" << "WButton" << "QmlButton.qml";
        QTest::newRow("panellink") << "panellink" << "WPanelLink" << "QmlPanelLink.qml";
        QTest::newRow("cmdbutton") << "cmdbutton" << "WCmdButton" << "QmlCmdButton.qml";
        QTest::newRow("textlink") << "textlink" << "WTextLink" << "QmlTextLink.qml";
        QTest::newRow("dialer") << "dialer" << "WDialer" << "QmlDialer.qml";
        QTest::newRow("levelbutton") << "levelbutton" << "WLevelButtons" << "QmlLevelButtons.qml";
        QTest::newRow("droplist") << "droplist" << "WDropList" << "QmlDroplist.qml";
        // These three rows show that the kind must match exactly: neither a different case, nor a
        // plural, nor an empty name falls back to some other widget.
        QTest::newRow("capital S") << "Slider" << "" << "";
        QTest::newRow("plural") << "levelbuttons" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    // Checks one kind from both sides: the C++ class of the widget, and the QML item around it
    // with its place in the scene, its visibility and the file it came from.
    void factoryMakesEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, className);
        QFETCH(QString, file);
        WidgetScene scene;
        // Taken before make, so that a refused kind can be shown to have added nothing to the
        // window, not merely to have returned null.
        const int itemsBefore = scene.window.contentItem()->childItems().size();
        WWidget* widget = scene.make(kind);
        if (className.isEmpty()) {
            QVERIFY(!widget);
            QCOMPARE(scene.window.contentItem()->childItems().size(), itemsBefore);
            return;
        }
        QVERIFY(widget);
        // className returns a C string, so both sides are given as const char* and QCOMPARE
        // compares the characters rather than the addresses.
        QCOMPARE(widget->metaObject()->className(), className.toLatin1().constData());
        QQuickItem* item = itemOf(widget);
        QVERIFY(item);
        QCOMPARE(item->parentItem(), scene.window.contentItem());
        // A new item stays hidden until something shows it, for example through setVisible on the
        // widget or its control.
        QCOMPARE(item->isVisible(), false);
        // The widget may be a direct QObject child of the item or sit deeper in its visual tree.
        // Either way the item holds it, so the two belong together.
        QVERIFY(widget->parent() == item || item->isAncestorOf(widget));
        // The base URL of an item's context is the address of the QML file that created it, which
        // tells apart two kinds that share one widget class.
        QCOMPARE(qmlContext(item)->baseUrl().toString(), QStringLiteral("qrc:/qmlcontrol/") + file);
    }

    // A factory built on its own has neither a QML context nor a parent item. It must report that
    // and return null. The expected message holds the address of the label's file, so the kind has
    // already been matched to its file by then. ignoreMessage also fails the test if the message
    // never comes.
    void factoryNeedsContextAndParent()
    {
        WWidgetFactory factory;
        QString kind = QStringLiteral("label");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Context and parent not ready.*qrc:/qmlcontrol/QmlLabel"));
        QVERIFY(!factory.getWidget(kind));
    }

    // Three ways for a file to yield no widget: a valid item without a widget in it, a syntax
    // error, and a WLabel that is present but has no name. In the last case the type alone is not
    // enough, because the widget is looked up by name.
    void factoryLeavesNoItemBehind_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("message");
        QTest::newRow("no widget inside") << "import QtQuick\nItem { visible: false }\n" << "No widget named";
        QTest::newRow("does not compile") << "import QtQuick\nItem { nonsense: }\n" << "Error loading QML at path";
        QTest::newRow("widget not named") << "import QtQuick\nimport wlabel 1.0\nItem { WLabel {} }\n"
                                          << "No widget named";
    }

    // Writes the row's QML to a temporary file and loads it with loadWidget, which takes an
    // address instead of a kind. The load must warn, return null and leave the window's item count
    // as it was.
    void factoryLeavesNoItemBehind()
    {
        QFETCH(QString, qml);
        QFETCH(QString, message);
        WidgetScene scene;
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        QFile file(dir.filePath("Broken.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qml.toUtf8());
        // Closing flushes the buffered text to disk. Without it the QML engine could read an empty
        // or partial file and fail for a reason other than the one in the row.
        file.close();

        const int itemsBefore = scene.window.contentItem()->childItems().size();
        // The message is plain text, so it is escaped before it becomes a pattern. It then matches
        // anywhere in the warning, whose remainder holds the temporary path and differs from run
        // to run.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(message)));
        QVERIFY(!scene.factory->loadWidget(QUrl::fromLocalFile(file.fileName()).toString()));
        // An object given to deleteLater is destroyed only when its DeferredDelete event is
        // delivered, and no event loop runs at this point. Sending those events by hand keeps an
        // item that is already condemned from being counted as left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(scene.window.contentItem()->childItems().size(), itemsBefore);
    }

    // Which groups of shared keys each kind takes, and how their values are read.
    void keyGroups_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("property"); // "@id" and "@link" read the widget, anything else the item
        QTest::addColumn<QString>("expected");
        // The column "taken" is what process returns, that is, whether the widget accepts the key
        // at all. It is separate from whether the value could be read: several rows are taken and
        // still end up as 0.
        QTest::newRow("x is a float") << "slider" << "x" << "2.5" << true << "x" << "2.5";
        // The text "2.5" is not a valid integer, so the conversion yields 0 instead of rounding to
        // 2 or 3. The key still counts as taken.
        QTest::newRow("z is an integer") << "slider" << "z" << "2.5" << true << "z" << "0";
        // Key names are case-sensitive: "X" is refused and the item's x keeps its initial 0.
        QTest::newRow("upper-case X") << "slider" << "X" << "1" << false << "x" << "0";
        QTest::newRow("fader has no title") << "slider" << "title" << "T" << false << "" << "";
        QTest::newRow("label Title") << "label" << "Title" << "T" << false << "" << "";
        QTest::newRow("label has no id") << "label" << "id" << "4" << false << "@id" << "0";
        // An id that is not a number is accepted and reads as 0, the same value as a widget that
        // has no id. Such a widget can therefore be met as the target of a missing link, as
        // linksFollowIds shows.
        QTest::newRow("image id not a number") << "image" << "id" << "abc" << true << "@id" << "0";
        QTest::newRow("image id") << "image" << "id" << "7" << true << "@id" << "7";
        QTest::newRow("image has no geometry") << "image" << "xfract" << "0.5" << false << "" << "";
        QTest::newRow("frame has no id") << "frame" << "id" << "3" << false << "@id" << "0";
        // A colour property turned into text is written in lower case, so the expected value
        // differs in case from the key's value.
        QTest::newRow("frame colour") << "frame" << "fieldcolor" << "#FF0000" << true << "fieldColor" << "#ff0000";
        QTest::newRow("frame border switch") << "frame" << "hasBorder" << "0" << true << "hasBorder" << "false";
        QTest::newRow("text edit has no title") << "textedit" << "title" << "T" << false << "" << "";
        // An empty property name means that only the return value of process is checked, and the
        // expected column is then ignored.
        QTest::newRow("text edit geometry") << "textedit" << "heightfract" << "0.5" << true << "" << "";
        QTest::newRow("button link") << "button" << "link" << "12" << true << "@link" << "12";
        QTest::newRow("button has no geometry") << "button" << "xfract" << "0.5" << false << "" << "";
    }

    // Each row uses a widget straight from the factory with no control around it, so the outcome
    // depends on the widget's kind alone.
    void keyGroups()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        WidgetScene scene;
        WWidget* widget = scene.make(kind);
        QVERIFY(widget);
        QCOMPARE(widget->process(key, value), taken);
        // The id and the link are read through the widget's own getters, while other names are
        // looked up as properties. All three are compared as text, so that one table can hold
        // numbers, colours and switches.
        if (property == QLatin1String("@id"))
            QCOMPARE(QString::number(widget->getID()), expected);
        else if (property == QLatin1String("@link"))
            QCOMPARE(QString::number(widget->getLink()), expected);
        else if (!property.isEmpty())
            QCOMPARE(widget->getProperty(property.toLatin1().constData()).toString(), expected);
    }

    // This label is constructed directly and so has no QML item behind it, unlike one from the
    // factory. It must refuse even a key that labels normally take, and its getters must answer
    // with empty values instead of reaching for an item.
    void unboundWidgetTakesNothing()
    {
        WLabel label;
        QString key = QStringLiteral("text");
        QVERIFY(!label.process(key, QStringLiteral("x")));
        QCOMPARE(label.getText(), QString());
        QCOMPARE(label.getWidgetBounds(), QRectF(0, 0, 0, 0));
        QVERIFY(!label.getProperty("text").isValid());
    }

    // The same label with the same keys is placed in two types of control, so the difference in
    // sliderLabel can come only from the control's type.
    void labelMarkedAsFaderCaption_data()
    {
        QTest::addColumn<QString>("controlType");
        QTest::addColumn<bool>("marked");
        QTest::newRow("in a fader control") << "Slider" << true;
        QTest::newRow("in a label control") << "Label" << false;
    }

    void labelMarkedAsFaderCaption()
    {
        QFETCH(QString, controlType);
        QFETCH(bool, marked);
        WidgetScene scene;
        CControl* control = scene.makeControl(nullptr, "Level 1", controlType,
                                              {{"label", {{"x", "1"}, {"text", "Gain"}}}}, {});
        WWidget* label = control->findWidget(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->getProperty("sliderLabel").toBool(), marked);
    }

    // The control's link passes over the widgets' ids and link ids.
    void linksFollowIds()
    {
        WidgetScene scene;
        // The fader and the text edit name each other's id, so the link runs both ways. The frame
        // is given neither id nor link and keeps id 0, which is what the image's absent link
        // finds. No widget here has the id 32768.
        CControl* control = scene.makeControl(
            nullptr, "Level 1", "Slider",
            {{"slider", {{"id", "1"}, {"link", "2"}}},
             {"textedit", {{"id", "2"}, {"link", "1"}}},
             {"image", {{"id", "3"}}},
             {"frame", {{"x", "0"}}},
             {"button", {{"id", "4"}, {"link", "32768"}}}},
            {});
        WWidget* fader = control->findWidget(QStringLiteral("slider"));
        WWidget* text = control->findWidget(QStringLiteral("textedit"));
        WWidget* image = control->findWidget(QStringLiteral("image"));
        WWidget* frame = control->findWidget(QStringLiteral("frame"));
        WWidget* button = control->findWidget(QStringLiteral("button"));
        QVERIFY(fader && text && image && frame && button);
        QCOMPARE(fader->getLinkedWidget(), text);
        QCOMPARE(text->getLinkedWidget(), fader);
        // Without a "link" key the image links to the first widget without an ID: the frame.
        QCOMPARE(image->getLinkedWidget(), frame);
        // A link to an id that no widget of the control has gives null, so code that follows a
        // link must allow for that.
        QCOMPARE(button->getLinkedWidget(), nullptr);
    }

    void scaleAndOffset()
    {
        WidgetScene scene;
        CControl* control = scene.makeControl(
            nullptr, "F", "Frame", {{"frame", {{"x", "100"}, {"y", "50"}, {"width", "40"}, {"height", "20"}}}}, {});
        WWidget* frame = control->findWidget(QStringLiteral("frame"));
        QVERIFY(frame);
        // With false the horizontal values are divided by the factor and the vertical ones
        // multiplied: x 100 / 2 = 50 and width 40 / 2 = 20, but y 50 * 2 = 100 and height 20 * 2 =
        // 40.
        frame->scale(2.0f, false);
        QCOMPARE(frame->getBounds(), QRectF(50, 100, 20, 40));
        // With true both directions are multiplied, starting from the rectangle left by the
        // previous call and not from the one in the keys: 50 * 2 = 100 and 100 * 2 = 200. The
        // order of these steps therefore matters.
        frame->scale(2.0f, true);
        QCOMPARE(frame->getBounds(), QRectF(100, 200, 40, 80));
        // An offset moves the position only: 100 + 5 = 105 and 200 - 10 = 190, with the size
        // unchanged.
        frame->offset(QPointF(5, -10));
        QCOMPARE(frame->getWidgetBounds(), QRectF(105, 190, 40, 80));

        // Without a control a widget is not scaled.
        WWidget* loose = scene.make(QStringLiteral("frame"));
        QString key = QStringLiteral("x");
        loose->process(key, QStringLiteral("10"));
        loose->scale(2.0f, true);
        QCOMPARE(loose->getBounds().x(), 10.0);
    }

    // The label's text key puts the control's node label in for its placeholder.
    void labelText_data()
    {
        QTest::addColumn<QString>("nodeLabel");
        QTest::addColumn<QString>("controlTitle");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("node label") << "Lobby" << "Level 1" << "*LABEL* Gain" << "Lobby Gain";
        QTest::newRow("every placeholder") << "Lobby" << "Level 1" << "*LABEL*/*LABEL*" << "Lobby/Lobby";
        // Under the title "Room Name", a label with exactly one dash is cut to the part after it
        // and gets an opening bracket in front: "Group A-Room 2]" gives "Room 2]" and then "[Room
        // 2]". The rows below change one condition at a time, and each then shows the whole label.
        QTest::newRow("room part") << "Group A-Room 2]" << "Room Name" << "*LABEL*" << "[Room 2]";
        QTest::newRow("room without dash") << "Lobby" << "Room Name" << "*LABEL*" << "Lobby";
        QTest::newRow("room with two dashes") << "A-B-C" << "Room Name" << "*LABEL*" << "A-B-C";
        QTest::newRow("dash but another title") << "Group A-Room 2]" << "Level" << "*LABEL*" << "Group A-Room 2]";
        QTest::newRow("placeholder is case-sensitive") << "Lobby" << "Level" << "*label*" << "*label*";
    }

    // The node label must reach the control before the text key is processed, since the
    // placeholder is replaced at that moment. That is why the node is made first and handed to
    // makeControl.
    void labelText()
    {
        QFETCH(QString, nodeLabel);
        QFETCH(QString, controlTitle);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        WidgetScene scene;
        HNode* node = makeNode({"label=" + nodeLabel});
        CControl* control = scene.makeControl(node, controlTitle, "Label", {{"label", {{"text", text}}}}, {});
        WWidget* label = control->findWidget(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->getText(), shown);
        // Rendered as rich text.
        QCOMPARE(asText(label->getProperty("textFormat")), QStringLiteral("1"));
    }

    // With no control there is no node to take a label from. The widget reports this, still takes
    // the key and keeps the placeholder in the text, where labelText would have replaced it.
    void labelWithoutControlShowsTextAsGiven()
    {
        WidgetScene scene;
        WWidget* label = scene.make(QStringLiteral("label"));
        QString key = QStringLiteral("text");
        QTest::ignoreMessage(QtDebugMsg, "Null parent found when processing WLabel");
        QVERIFY(label->process(key, QStringLiteral("*LABEL* x")));
        QCOMPARE(label->getText(), QStringLiteral("*LABEL* x"));
    }

    // Label keys in file order.
    void labelKeys_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // The expected numbers are Qt's alignment values: 1 is left, 2 is right and 4 is
        // horizontally centred. The align value is read without regard to case, and a word it does
        // not know, such as "middle", gives left.
        QTest::newRow("align Center") << Keys{{"align", "Center"}} << "horizontalAlignment" << "4";
        QTest::newRow("align RIGHT") << Keys{{"align", "RIGHT"}} << "horizontalAlignment" << "2";
        QTest::newRow("align middle") << Keys{{"align", "middle"}} << "horizontalAlignment" << "1";
        QTest::newRow("bold after text") << Keys{{"text", "Mute"}, {"face", "bold"}} << "text" << "<b>Mute</b>";
        QTest::newRow("italic") << Keys{{"text", "Mute"}, {"face", "italic"}} << "text" << "<i>Mute</i>";
        // The face key wraps the text present at that moment in tags, and a later text key
        // replaces the whole string. With the face first, the bold is lost, so the order in the
        // file decides the result.
        QTest::newRow("face before text") << Keys{{"face", "bold"}, {"text", "Mute"}} << "text" << "Mute";
        // Unlike align, the face value is case-sensitive: "Bold" is not recognised and leaves the
        // text as it was.
        QTest::newRow("unknown face") << Keys{{"text", "Mute"}, {"face", "Bold"}} << "text" << "Mute";
        QTest::newRow("rotation") << Keys{{"rotation", "90"}} << "rotation" << "90";
        // The same key is sent twice. The second value cannot be read as a number and must leave
        // the earlier 90 in place instead of resetting it to 0.
        QTest::newRow("rotation not a number") << Keys{{"rotation", "90"}, {"rotation", "abc"}} << "rotation" << "90";
        QTest::newRow("colour") << Keys{{"color", "#102030"}} << "textColor" << "#102030";
        QTest::newRow("scale") << Keys{{"scale", "1.5"}} << "textScale" << "1.5";
        // Only the word "true" switches editing on; "yes" counts as false.
        QTest::newRow("edit only when true") << Keys{{"edit", "yes"}} << "enableEdit" << "false";
        QTest::newRow("select") << Keys{{"select", "false"}} << "selEnable" << "false";
        QTest::newRow("autosize") << Keys{{"autosize", "true"}} << "autoSize" << "true";
    }

    void labelKeys()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        WidgetScene scene;
        CControl* control = scene.makeControl(nullptr, "Caption", "Label", {{"label", keys}}, {});
        WWidget* label = control->findWidget(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(asText(label->getProperty(property.toLatin1().constData())), expected);
    }

    // The text size is half the height times the scale: 40 / 2 * 1.5 = 30. Once autosize is on,
    // the scale no longer counts, so a height of 30 gives 15 and not 22.5. The height is written
    // again after autosize so that the size is worked out under the new setting.
    void labelTextSizeFollowsHeight()
    {
        WidgetScene scene;
        CControl* control = scene.makeControl(nullptr, "Caption", "Label",
                                              {{"label", {{"height", "40"}, {"scale", "1.5"}, {"text", "x"}}}}, {});
        WWidget* label = control->findWidget(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->getProperty("textSize").toReal(), 30.0);
        QString key = QStringLiteral("autosize");
        label->process(key, QStringLiteral("true"));
        key = QStringLiteral("height");
        label->process(key, QStringLiteral("30"));
        QCOMPARE(label->getProperty("textSize").toReal(), 15.0);
    }

    void imageOpacity_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("opacity");
        // Opacity is kept between 0.01 and 1, so a value of 0 leaves the image very faint but not
        // fully transparent.
        QTest::newRow("zero is the least") << "0" << 0.01;
        QTest::newRow("above one") << "1.5" << 1.0;
        QTest::newRow("half") << "0.5" << 0.5;
    }

    void imageOpacity()
    {
        QFETCH(QString, value);
        QFETCH(double, opacity);
        WidgetScene scene;
        WWidget* image = scene.make(QStringLiteral("image"));
        QCOMPARE(image->getProperty("imageOpacity").toDouble(), 1.0);
        QString key = QStringLiteral("imageOpacity");
        QVERIFY(image->process(key, value));
        // qFuzzyCompare works on relative difference and is of no use against 0. That does no harm
        // here, since the smallest expected value is 0.01.
        QVERIFY(qFuzzyCompare(image->getProperty("imageOpacity").toDouble(), opacity));
    }

    void imageShowsDefaultPicture()
    {
        WidgetScene scene;
        WWidget* image = scene.make(QStringLiteral("image"));
        QVERIFY(image && itemOf(image));
        QCOMPARE(image->getProperty("path").toString(), QStringLiteral("../images/default.png"));
        image->setVisible(true);
        auto* picture = itemOf(image)->findChild<QQuickItem*>(QStringLiteral("picture"));
        QVERIFY(picture);
        // The picture may finish loading after the item has been made visible, so its status is
        // polled instead of read once.
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        // The path is relative to the folder of the image's QML file: "../images/default.png" seen
        // from qrc:/qmlcontrol/ becomes qrc:/images/default.png. Moving either the QML file or the
        // picture breaks this.
        QCOMPARE(qmlContext(picture)->resolvedUrl(picture->property("source").toUrl()),
                 QUrl(QStringLiteral("qrc:/images/default.png")));
    }

    // Switches an image to background and back. The rectangle from its keys must survive the time
    // as a background, and a later change of position must not be undone by it.
    void imageAsBackground()
    {
        WidgetScene scene;
        CControl* control = scene.makeControl(
            nullptr, "Picture", "Graphic",
            {{"image", {{"x", "10"}, {"y", "20"}, {"width", "30"}, {"height", "40"}}}}, {});
        auto* image = qobject_cast<WImage*>(control->findWidget(QStringLiteral("image")));
        QQuickItem* item = itemOf(image);
        QVERIFY(image && item);
        QCOMPARE(control->getBounds(), QRectF(10, 20, 30, 40));

        scene.show();
        QString key = QStringLiteral("backgroundFillMode");
        // Fill mode 0 makes the image a background: it starts at the window's left edge, takes the
        // full width and goes to z 0.
        image->process(key, QStringLiteral("0"));
        QCOMPARE(item->x(), 0.0);
        QCOMPARE(item->width(), scene.window.contentItem()->width());
        QCOMPARE(item->z(), 0.0);
        // A background widens no control's bounds.
        QCOMPARE(control->getBounds(), QRectF());

        // A fill mode of -1 ends the background state, so the item returns to the rectangle it had
        // before and to z 1.
        image->process(key, QStringLiteral("-1"));
        QCOMPARE(QRectF(item->x(), item->y(), item->width(), item->height()), QRectF(10, 20, 30, 40));
        QCOMPARE(item->z(), 1.0);
        QString x = QStringLiteral("x");
        image->process(x, QStringLiteral("15"));
        // The image is no longer a background here, so a second -1 has nothing to restore. If it
        // put the old rectangle back again, x would return to 10 and the new 15 would be lost.
        image->process(key, QStringLiteral("-1"));
        QCOMPARE(item->x(), 15.0);
    }

    void frameBorder()
    {
        WidgetScene scene;
        // The border width is multiplied by this scale, so it has to be set before makeControl
        // processes the borderwidth key. With 2.0, a width of 0.2 becomes 0.4 and is raised to the
        // minimum of 1, while 1.5 becomes 3.
        scene.intrf->setProperty("pixelScale", 2.0);
        CControl* control = scene.makeControl(
            nullptr, "Box", "Frame", {{"frame", {{"borderwidth", "0.2"}, {"bordercolor", "#00FF00"}}}}, {});
        WWidget* frame = control->findWidget(QStringLiteral("frame"));
        QQuickItem* item = itemOf(frame);
        QVERIFY(frame && item);
        auto* border = item->property("border").value<QObject*>();
        QVERIFY(border);
        QCOMPARE(border->property("width").toReal(), 1.0);
        QCOMPARE(border->property("color").value<QColor>(), QColor("#00FF00"));
        QString key = QStringLiteral("borderwidth");
        frame->process(key, QStringLiteral("1.5"));
        QCOMPARE(border->property("width").toReal(), 3.0);
        key = QStringLiteral("hasBorder");
        frame->process(key, QStringLiteral("0"));
        // With the border switched off its colour becomes fully transparent, so the colour's alpha
        // is what shows the switch.
        QCOMPARE(border->property("color").value<QColor>().alpha(), 0);
    }

    // The text beside a fader shows what the fader sent, with the control's decimals.
    void textEditFollowsFader()
    {
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        CControl* control = scene.makeControl(
            node, "Level 1", "Slider",
            {{"slider", {{"id", "1"}, {"link", "2"}}}, {"textedit", {{"id", "2"}, {"link", "1"}}}}, FaderAttributes);
        auto* fader = widgetOf<WSlider>(control, "slider");
        auto* text = widgetOf<WTextEdit>(control, "textedit");
        QVERIFY(fader && text);
        QCOMPARE(text->getText(), QStringLiteral("0.0"));

        // Each test that expects a send makes this call just before outputValue.
        fader->setIsSendNeeded(true);
        fader->outputValue(24);
        // The send may reach the protocol after outputValue has returned, so the list is polled.
        // Comparing the whole list also shows that the link back from the text edit has not added
        // a second send by then.
        QTRY_COMPARE(protocol.texts(), QStringList{"12.0"});
        QCOMPARE(text->getText(), QStringLiteral("12.0"));
    }

    // Text edits linked in a circle that does not hold the fader pass the value round once and stop.
    void textEditCycleEnds()
    {
        WidgetScene scene;
        SendRecorder protocol;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        // The links run 1 to 2, 2 to 3 and 3 back to 2, so the circle never returns to the fader
        // where the value started. A check that stopped only at the starting widget would pass the
        // value between 2 and 3 without end.
        CControl* control = scene.makeControl(node, "Level 1", "Slider",
                                              {{"slider", {{"id", "1"}, {"link", "2"}}},
                                               {"textedit", {{"id", "2"}, {"link", "3"}}},
                                               {"textedit", {{"id", "3"}, {"link", "2"}}}},
                                              FaderAttributes);
        auto* fader = widgetOf<WSlider>(control, "slider");
        // Both text edits are of the same kind, so they are looked up by id; a lookup by kind
        // could not tell them apart.
        WWidget* second = control->findWidget(2);
        WWidget* third = control->findWidget(3);
        QVERIFY(fader && second && third);
        fader->setIsSendNeeded(true);
        fader->outputValue(-12);
        QTRY_COMPARE(protocol.texts(), QStringList{"-6.0"});
        QCOMPARE(second->getText(), QStringLiteral("-6.0"));
        QCOMPARE(third->getText(), QStringLiteral("-6.0"));
    }

    // Every property a widget writes is one its QML item declares.
    void propertiesAreDeclared_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("controlType");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<Keys>("attributes");
        const Keys rect = {{"x", "5"}, {"y", "6"}, {"width", "50"}, {"height", "30"}, {"z", "2"}};
        // No widget in these one-widget controls has the id 7, so the link key is processed but
        // leads nowhere.
        const Keys data = {{"id", "1"}, {"link", "7"}};
        const Keys geometry = {{"xfract", "0.1"}, {"yfract", "0.1"}, {"widthfract", "0.5"}, {"heightfract", "0.5"}};
        // The label is put in a control of type Slider so that the fader caption mark, which a
        // label in a Label control does not get, is written too.
        QTest::newRow("label") << "label" << "Slider"
                               << rect + geometry
                                      + Keys{{"text", "*LABEL*"}, {"align", "center"}, {"face", "bold"},
                                             {"color", "#112233"}, {"rotation", "10"}, {"scale", "1.2"},
                                             {"edit", "true"}, {"select", "true"}, {"autosize", "true"}}
                               << Keys{};
        QTest::newRow("image") << "image" << "Graphic"
                               << rect + data
                                      + Keys{{"path", "../images/ledOn.png"}, {"imagesize", "0.8"},
                                             {"backgroundFillMode", "2"}, {"backgroundFillMode", "-1"},
                                             {"imageOpacity", "0.5"}, {"maxCachedImageWidth", "512"}}
                               << Keys{};
        QTest::newRow("frame") << "frame" << "Frame"
                               << rect
                                      + Keys{{"shape", "round"}, {"shadow", "none"}, {"fieldcolor", "#101010"},
                                             {"bordercolor", "#202020"}, {"borderwidth", "2"}, {"hasBorder", "1"}}
                               << Keys{};
        QTest::newRow("bounds") << "bounds" << "Composite" << rect << Keys{};
        QTest::newRow("textedit") << "textedit" << "Slider" << rect + data + geometry << FaderAttributes;
        QTest::newRow("slider") << "slider" << "Slider"
                                << rect + data + geometry
                                       + Keys{{"orient", "vertical"}, {"knobcolor", "#303030"}, {"rotation", "0"}}
                                << FaderAttributes;
        // Keys is an ordered list in which a key may be repeated. The action key comes four times
        // so that one button goes through each of these actions and whatever each one writes is
        // covered.
        QTest::newRow("button") << "button" << "Button"
                                << rect + data
                                       + Keys{{"action", "sequence"}, {"action", "showSetupMenu"},
                                              {"action", "showConnectionStatus"}, {"action", "alternating"},
                                              {"buttonType", "logicChannel"}, {"title", "T"}, {"channel", "2"},
                                              {"ontext", "*LABEL* on"}, {"offtext", "off"}, {"partialText", "p"},
                                              {"onimage", "mute_on"}, {"offimage", "mute_off"},
                                              {"partialImage", "connection_indicator_partial"}, {"imageSet", "x"},
                                              {"imagesize", "0.5"}, {"hasBorder", "1"}, {"index1ForQuery", "2"}}
                                << Keys{{"transform", "chrL"}, {"set", "F,O,T"}, {"struct", "1"}, {"index1", "1"}};
        // A second row for the same kind, because a button takes one buttonType at a time and the
        // row above uses logicChannel.
        QTest::newRow("indicator") << "button" << "Button"
                                   << rect
                                          + Keys{{"action", "showConnectionStatus"},
                                                 {"buttonType", "connectionIndicator"},
                                                 {"onimage", "connection_indicator_on"},
                                                 {"offimage", "connection_indicator_off"},
                                                 {"partialImage", "connection_indicator_partial"}}
                                   << Keys{};
        QTest::newRow("panellink") << "panellink" << "PanelLink"
                                   << rect + geometry
                                          + Keys{{"keepImageInBounds", "1"}, {"path", "..\\Main\\Page 2"},
                                                 {"imagepath", "../images/ledOn.png"}, {"imagevalid", "Text"},
                                                 {"buttonmode", "Button"}, {"hasBorder", "1"}, {"text", "*LABEL*"},
                                                 {"align", "center"}, {"face", "bold"}, {"color", "#112233"},
                                                 {"rotation", "10"}, {"scale", "1.2"}, {"edit", "true"},
                                                 {"select", "true"}, {"autosize", "true"}}
                                   << Keys{};
        QTest::newRow("cmdbutton") << "cmdbutton" << "CommandButton"
                                   << rect + data
                                          + Keys{{"command", "next"}, {"title", "Go"}, {"onimage", "mute_on"},
                                                 {"imagesize", "0.5"}, {"hasBorder", "1"}}
                                   << Keys{};
        QTest::newRow("textlink") << "textlink" << "ParamSet"
                                  << rect + data
                                         + Keys{{"text", "?"}, {"index", "?"}, {"paramidx", "3"}, {"scale", "1.5"},
                                                {"buttonmode", "Button"}, {"title", "T"}, {"onimage", "../images/ledOn.png"},
                                                {"offimage", "../images/ledRed.png"}, {"imagesize", "0.5"}, {"hasBorder", "0"}}
                                  << Keys{{"struct", "4"}, {"format", "nn"}, {"transform", "bin8"}};
        QTest::newRow("levelbutton") << "levelbutton" << "LevelButtons"
                                     << rect + data + geometry
                                            + Keys{{"knobcolor", "#303030"}, {"text", "*LABEL*"}, {"hasBorder", "1"},
                                                   {"isCircularEnabled", "1"}}
                                     << FaderAttributes;
        QTest::newRow("droplist") << "droplist" << "Selector"
                                  << rect + data + geometry
                                         + Keys{{"msg", "Off,Low"}, {"index", "0,1"}, {"hasBorder", "1"},
                                                {"align", "right"}, {"index1ForQuery", "2"}}
                                  << Keys{{"transform", "bin8"}, {"struct", "1"}, {"index1", "1"}};
        QTest::newRow("dialer") << "dialer" << "Dialer"
                                << rect + data + geometry
                                       + Keys{{"primaryColor", "green"}, {"secondaryColorRed", "10"},
                                              {"secondaryColorGreen", "20"}, {"secondaryColorBlue", "30"},
                                              {"alwaysShowCallAndEnd", "1"}}
                                << Keys{{"index1", "0"}, {"index2", "1"}, {"transform", "text"}, {"struct", "8"},
                                        {"callType", "PSTN"}};
    }

    // Builds one control around one widget, drives it through its keys, its control, its own
    // output and a reply, and at the end asks the QML item whether any name was written that it
    // does not declare. A new property is covered only if some key or call here causes it to be
    // written.
    void propertiesAreDeclared()
    {
        QFETCH(QString, kind);
        QFETCH(QString, controlType);
        QFETCH(Keys, keys);
        QFETCH(Keys, attributes);
        WidgetScene scene;
        SendRecorder protocol;
        SkinnedModel skinned;
        HNode* node = makeNode({"label=Gain 1"}, &protocol);
        CControl* control =
            scene.makeControl(node, "Level 1", controlType, {{kind, keys}}, attributes, &skinned.model);
        WWidget* widget = control->findWidget(kind);
        QVERIFY(widget && widget->getWidget());

        // What the control and its neighbours do to any widget.
        control->setVisible(true);
        control->scaleControl(1.0f, 0.0f, true);
        control->offsetControl(QPointF(1, 1));
        widget->setTitle(QStringLiteral("Caption"));
        // The casts give null for other kinds, so each block runs only for the widgets that have
        // these methods.
        if (auto* fader = qobject_cast<WSlider*>(widget)) {
            fader->setIsSendNeeded(true);
            fader->outputValue(3);
            QTRY_COMPARE(protocol.sent.size(), 1);
            // A link call without a source widget must be survived as well.
            fader->linkValue(nullptr);
        }
        if (auto* button = qobject_cast<WButton*>(widget)) {
            button->outputPressed();
            button->outputReleased();
            button->onPulseTimerTimeout();
            button->onChangedStatusIndicator();
        }
        if (auto* text = qobject_cast<WTextEdit*>(widget)) {
            // The source slider comes from the factory and stands outside the control. The number
            // itself is placed in the control's transform as link data, and the text edit shows it
            // in the control's format, 1.0 as "1.0".
            WWidget* source = scene.make(QStringLiteral("slider"));
            QVERIFY(source && control->getTransform());
            float value = 1.0f;
            control->getTransform()->setData(value);
            control->getTransform()->setLinkData(value);
            text->linkValue(source);
            QCOMPARE(text->getText(), QStringLiteral("1.0"));
        }
        // Not every control has a transform; rows with empty attributes name none. Where there is
        // one, a reply is fed in so that what a widget writes on receiving a value is checked too.
        if (TTransform* transform = control->getTransform()) {
            QString reply = QStringLiteral("1");
            transform->setReplyData(reply);
        }

        // Qt keeps a write to an undeclared name as a dynamic property, which nothing draws.
        QObject* item = widget->getWidget();
        // This has to stay the last step, since any call above may add a name. Joining the names
        // makes a failure print the undeclared ones instead of just a count.
        QCOMPARE(QString::fromLatin1(item->dynamicPropertyNames().join(", ")), QString());
    }
};

// The moc output is included after this because a Q_OBJECT class is defined in this source file
// rather than in a header; without it the class's meta-object code would be missing at link time.
VLR_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
