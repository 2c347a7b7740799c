// The drop list: its entries from each source, what a choice sends and what a reply shows, the pop-up made
// and closed by the QML item, and the list file that must lie beside the control-panel file.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "HBlock.h"
#include "VModeManager.h"
#include "WDropList.h"

#include <QFile>
#include <QJSValue>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace WidgetTest;

namespace {
const Keys Bin8Attributes = {{"transform", "bin8"}, {"struct", "1"}, {"index1", "1"}};
const Keys Field = {{"x", "20"}, {"y", "20"}, {"width", "160"}, {"height", "30"}};

QQuickItem* child(QQuickItem* item, const QString& name)
{
    return findItem(item, name);
}

// The pop-up's entries as the item holds them (a script value once it has passed through QML).
QStringList modelOf(QObject* popup)
{
    QVariant model = popup->property("model");
    if (model.canConvert<QJSValue>())
        model = model.value<QJSValue>().toVariant();
    return model.toStringList();
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A list file of exactly the given size: lines of 1 KiB ("Line 1" padded with dots), the last one cut to fit.
QByteArray listOfSize(qint64 bytes)
{
    QByteArray text;
    for (int line = 1; text.size() < bytes; ++line)
        text += QByteArray("Line ").append(QByteArray::number(line)).leftJustified(1023, '.') + '\n';
    text.truncate(bytes);
    return text;
}

QStringList linesOf(const QByteArray& text)
{
    QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'));
    if (text.endsWith('\n'))
        lines.removeLast();
    return lines;
}
} // namespace

class TestDropList : public QObject
{
    Q_OBJECT

private:
    struct List
    {
        CControl* control = nullptr;
        WDropList* list = nullptr;
        QQuickItem* item = nullptr;

        // The list, its item and its transform are there: checked before a test uses them.
        bool made() const { return list && item && control->getTransform(); }
    };

    List makeList(WidgetScene& scene, PProtocol* protocol, const Keys& keys,
                  const QStringList& nodeProperties = {"label=Sel 1"}, HNode* node = nullptr)
    {
        List l;
        l.control = scene.makeControl(makeNode(nodeProperties, protocol, node), "Source", "Selector",
                                      {{"droplist", Field + keys}}, Bin8Attributes);
        l.list = widgetOf<WDropList>(l.control, "droplist");
        l.item = itemOf(l.list);
        return l;
    }

    static void reply(const List& l, const QString& text)
    {
        QString value = text;
        l.control->getTransform()->setReplyData(value);
    }

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/q"))); }
    void cleanup() { WDelegate::instance()->setPath(QString()); }

    // Entries and values from the keys, in template order.
    void sources_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("node"); // "plain" or "block"
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("text") << Keys{{"msg", "Off,Low,High"}} << "plain" << QStringList{"Off", "Low", "High"}
                              << QList<int>{1, 2, 3};
        QTest::newRow("empty section ends") << Keys{{"msg", "A,,B"}} << "plain" << QStringList{"A"} << QList<int>{1};
        QTest::newRow("blanks kept") << Keys{{"msg", " A ,B"}} << "plain" << QStringList{" A ", "B"}
                                     << QList<int>{1, 2};
        QTest::newRow("values from 0") << Keys{{"msg", "A,B,C"}, {"index", "0,1,2"}} << "plain"
                                       << QStringList{"A", "B", "C"} << QList<int>{1, 2, 3};
        QTest::newRow("own values") << Keys{{"msg", "A,B,C"}, {"index", "5,7,9"}} << "plain"
                                    << QStringList{"A", "B", "C"} << QList<int>{5, 7, 9};
        QTest::newRow("later list replaces") << Keys{{"index", "5,7"}, {"msg", "A,B"}} << "plain"
                                             << QStringList{"A", "B"} << QList<int>{1, 2};
        QTest::newRow("item list") << Keys{{"item", "x"}} << "block" << QStringList{"Mic", "Line"}
                                   << QList<int>{1, 2};
        QTest::newRow("music sources from 0") << Keys{{"sourceList", "x"}} << "block" << QStringList{"A", "B"}
                                              << QList<int>{0, 1};
        QTest::newRow("node source without list") << Keys{{"msg", "A"}, {"sourceList", "x"}} << "plain"
                                                  << QStringList{"A"} << QList<int>{1};
    }

    void sources()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, node);
        QFETCH(QStringList, items);
        QFETCH(QList<int>, values);
        WidgetScene scene;
        SendRecorder protocol;
        const bool isBlock = node == QLatin1String("block");
        List l = makeList(scene, &protocol, keys,
                          isBlock ? QStringList{"label=Mixer", "name1=Mic", "name2=Line", "leftLabelList=A,B"}
                                  : QStringList{"label=Sel 1"},
                          isBlock ? new HBlock() : nullptr);
        QVERIFY(l.made());
        QCOMPARE(l.list->getItemList(), items);
        QCOMPARE(l.list->getValueList(), values);
        // The field starts empty.
        QCOMPARE(l.item->property("currentText").toString(), QString());
    }

    // Choices through the item's calls and replies from the transform.
    void chooseAndReply()
    {
        WidgetScene scene;
        SendRecorder protocol;
        List l = makeList(scene, &protocol, {{"msg", "Off,Low,High"}, {"index", "5,7,9"}});
        QVERIFY(l.made());
        l.list->listSelect(1);
        QCOMPARE(protocol.texts(), QStringList{"7"});
        QCOMPARE(l.item->property("currentText").toString(), QStringLiteral("Low"));
        QCOMPARE(l.item->property("currentIndex").toInt(), 1);
        // The entry shown again sends nothing.
        l.list->listSelect(1);
        QCOMPARE(protocol.sent.size(), 1);
        // Cancelled: nothing.
        l.list->listSelect(-1);
        QCOMPARE(protocol.sent.size(), 1);

        reply(l, QStringLiteral("9"));
        QCOMPARE(l.item->property("currentText").toString(), QStringLiteral("High"));
        QCOMPARE(l.list->getCurrentIndex(), 2);
        QCOMPARE(protocol.sent.size(), 1);
        // A value no entry carries: the field stays, and the next choice of any entry is sent.
        reply(l, QStringLiteral("8"));
        QCOMPARE(l.item->property("currentText").toString(), QStringLiteral("High"));
        QCOMPARE(l.list->getCurrentIndex(), -1);
        l.list->listSelect(2);
        QCOMPARE(protocol.texts(), (QStringList{"7", "9"}));
    }

    // A parameter-set list sends positions from 1 and sends again on the same choice.
    void parameterSetList()
    {
        WidgetScene scene;
        SendRecorder protocol;
        List l = makeList(scene, &protocol, {{"msg", "Day,Evening,Night"}, {"index", "11,12,13"}, {"index1ForQuery", "2"}},
                          {"label=Sets", "title=PSetList"});
        QVERIFY(l.made());
        QCOMPARE(l.control->getTransform()->getQueryIndex1(), 2);
        QCOMPARE(l.control->getTransform()->getQueryIndex2(), 0);
        l.list->listSelect(0);
        l.list->listSelect(0);
        QCOMPARE(protocol.texts(), (QStringList{"1", "1"}));
        reply(l, QStringLiteral("3"));
        QCOMPARE(l.item->property("currentText").toString(), QStringLiteral("Night"));
        // Beyond the list: a warning, and nothing changes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("reply 4 lies beyond")));
        reply(l, QStringLiteral("4"));
        QCOMPARE(l.list->getCurrentIndex(), 2);
        QCOMPARE(l.item->property("currentText").toString(), QStringLiteral("Night"));
    }

    // Texts and values out of step: the shorter list counts; beyond it nothing is sent or shown.
    void listsOutOfStep_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("entries");
        QTest::newRow("fewer values") << Keys{{"msg", "A,B,C"}, {"index", "5,7"}} << 2;
        QTest::newRow("fewer texts") << Keys{{"index", "5,7,9"}, {"msg", "A"}, {"index", "5,7,9"}} << 1;
    }

    void listsOutOfStep()
    {
        QFETCH(Keys, keys);
        QFETCH(int, entries);
        WidgetScene scene;
        SendRecorder protocol;
        List l = makeList(scene, &protocol, keys);
        QVERIFY(l.made());
        QCOMPARE(l.list->entryCount(), entries);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("choice 2 lies beyond")));
        l.list->listSelect(2);
        QVERIFY(protocol.sent.isEmpty());
        QCOMPARE(l.item->property("currentText").toString(), QString());
        // A reply of a value beyond the texts shows nothing.
        reply(l, QStringLiteral("9"));
        QCOMPARE(l.item->property("currentText").toString(), QString());
        // No pop-up: nothing happens.
        l.list->popupList(nullptr);
        QVERIFY(!l.list->getPopup());
    }

    void align_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("alignment");
        QTest::newRow("Center") << "Center" << int(Qt::AlignHCenter);
        QTest::newRow("right") << "right" << int(Qt::AlignRight);
        QTest::newRow("middle") << "middle" << int(Qt::AlignLeft);
    }

    void align()
    {
        QFETCH(QString, value);
        QFETCH(int, alignment);
        WidgetScene scene;
        SendRecorder protocol;
        List l = makeList(scene, &protocol, {{"align", value}, {"hasBorder", "1"}});
        QVERIFY(l.made());
        QCOMPARE(l.item->property("horizontalAlignment").toInt(), alignment);
        QCOMPARE(l.item->property("hasBorder").toBool(), true);
        QCOMPARE(l.item->dynamicPropertyNames(), QList<QByteArray>());
    }

    // The mouse: a click opens the pop-up over the scene, the modal object; a click on an entry sends its
    // value and closes; a click beside the list closes and sends nothing.
    void popupWithTheMouse()
    {
        WidgetScene scene;
        SendRecorder protocol;
        List l = makeList(scene, &protocol, {{"msg", "Off,Low,High"}, {"index", "5,7,9"}});
        QVERIFY(l.made());
        l.control->setVisible(true);
        scene.show();
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(l.item));
        QVERIFY(l.list->getPopup());
        QCOMPARE(VModeManager::instance()->getObject(), l.list->getPopup());
        auto* popup = qobject_cast<QQuickItem*>(l.list->getPopup());
        QCOMPARE(modelOf(popup), (QStringList{"Off", "Low", "High"}));
        QVERIFY(popup);
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = child(popup, "entry2")) != nullptr && entry->height() > 0);
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(entry));
        QCOMPARE(protocol.texts(), QStringList{"9"});
        QVERIFY(!l.list->getPopup());
        QVERIFY(!VModeManager::instance()->getObject());

        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(l.item));
        popup = qobject_cast<QQuickItem*>(l.list->getPopup());
        QVERIFY(popup);
        QCOMPARE(popup->property("index").toInt(), 2);
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 590));
        QVERIFY(!l.list->getPopup());
        QCOMPARE(protocol.sent.size(), 1);
        QCOMPARE(l.item->property("currentText").toString(), QStringLiteral("High"));

        // The mode manager's cancel closes it the same way.
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(l.item));
        QVERIFY(l.list->getPopup());
        VModeManager::instance()->cancelObject();
        QVERIFY(!l.list->getPopup());
        QCOMPARE(protocol.sent.size(), 1);
    }

    // A cancel from the window (the mode manager's) closes a pop-up whatever it reported before, even one that
    // nobody deletes: it is never left over the scene to catch every click.
    void popupClosesOnCancelWhateverItReported_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("reports"); // what the pop-up reported, the cancel's report last
        QTest::newRow("nothing") << "" << QList<int>{-1};
        QTest::newRow("a choice") << "entry1" << QList<int>{1, -1};
        QTest::newRow("a click beside the list") << "beside" << QList<int>{-1, -1};
    }
    void popupClosesOnCancelWhateverItReported()
    {
        QFETCH(QString, before);
        QFETCH(QList<int>, reports);
        WidgetScene scene;
        QQmlComponent component(&scene.engine, QUrl(QStringLiteral("qrc:/qml/objects/QmlPopupList.qml")));
        std::unique_ptr<QObject> object(component.create(scene.engine.rootContext()));
        auto* popup = qobject_cast<QQuickItem*>(object.get());
        QVERIFY2(popup, qPrintable(component.errorString()));
        popup->setParentItem(scene.window.contentItem());
        popup->setProperty("model", QStringList{"Off", "Low", "High"});
        QSignalSpy reported(popup, SIGNAL(listClick(int)));
        scene.show();
        VModeManager::instance()->setObject(popup);
        QVERIFY(popup->isVisible());
        if (before == QLatin1String("beside")) {
            QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 590));
        } else if (!before.isEmpty()) {
            QTRY_VERIFY(child(popup, before) && child(popup, before)->height() > 0);
            QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(child(popup, before)));
        }

        VModeManager::instance()->cancelObject();
        QVERIFY(!popup->isVisible());
        QList<int> indexes;
        for (const QList<QVariant>& report : std::as_const(reported))
            indexes.append(report.at(0).toInt());
        QCOMPARE(indexes, reports);
        VModeManager::instance()->setObject(nullptr);
    }

    // The list file: read only beside the control-panel file, as a regular file of at most 1 MiB.
    void listFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("beside") << "lists/names.txt" << QStringList{"One", "", "<b>Three</b>"};
        QTest::newRow("parent folder") << "../outside.txt" << QStringList{};
        // A folder whose name begins with the design folder's name is another folder.
        QTest::newRow("sibling with the same start") << "../design2/names.txt" << QStringList{};
        QTest::newRow("absolute") << "@/outside.txt" << QStringList{};
        QTest::newRow("link out of the folder") << "link.txt" << QStringList{};
        QTest::newRow("too large") << "large.txt" << QStringList{};
        QTest::newRow("exactly the largest") << "largest.txt" << linesOf(listOfSize(WDropList::MaxListFileBytes));
        QTest::newRow("one byte over") << "over.txt" << QStringList{};
        QTest::newRow("a folder") << "lists" << QStringList{};
        QTest::newRow("missing") << "missing.txt" << QStringList{};
    }

    void listFile()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QTemporaryDir root(VlrTest::testFolderTemplate());
        const QString design = root.filePath(QStringLiteral("design"));
        QVERIFY(QDir().mkpath(design + QStringLiteral("/lists")));
        QVERIFY(writeText(design + QStringLiteral("/lists/names.txt"), "One\n\n<b>Three</b>\n"));
        QVERIFY(writeText(root.filePath(QStringLiteral("outside.txt")), "Secret\nPassword\n"));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("outside.txt")), design + QStringLiteral("/link.txt")));
        QVERIFY(writeText(design + QStringLiteral("/large.txt"),
                          QByteArray(WDropList::MaxListFileBytes, 'x') + "\nSecret\n"));
        QVERIFY(writeText(design + QStringLiteral("/largest.txt"), listOfSize(WDropList::MaxListFileBytes)));
        QVERIFY(writeText(design + QStringLiteral("/over.txt"), listOfSize(WDropList::MaxListFileBytes + 1)));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("design2"))));
        QVERIFY(writeText(root.filePath(QStringLiteral("design2/names.txt")), "Secret\nPassword\n"));
        WDelegate::instance()->setPath(design + QStringLiteral("/Lobby.cpf"));
        name.replace(QLatin1Char('@'), root.path());

        WidgetScene scene;
        SendRecorder protocol;
        if (items.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Drop-list file refused")));
        List l = makeList(scene, &protocol, {{"file", name}});
        QVERIFY(l.made());
        QCOMPARE(l.list->getItemList(), items);
        QCOMPARE(l.list->getValueList().size(), items.size());

        // Whatever the file held, the pop-up shows only the list, as plain text.
        l.control->setVisible(true);
        scene.show();
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, WidgetScene::centreOf(l.item));
        auto* popup = qobject_cast<QQuickItem*>(l.list->getPopup());
        QVERIFY(popup);
        QCOMPARE(modelOf(popup), items);
        if (!items.isEmpty()) {
            QQuickItem* entry = nullptr;
            QTRY_VERIFY((entry = child(popup, QStringLiteral("entry2"))) != nullptr);
            auto* text = entry->findChild<QQuickItem*>();
            QVERIFY(text);
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        VModeManager::instance()->cancelObject();
    }
};

VLR_TEST_MAIN(TestDropList)
#include "tst_widgets_droplist.moc"
