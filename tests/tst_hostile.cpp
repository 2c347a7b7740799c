// Hostile designs opened through the main window, as a design received from someone else would be: each is
// a few hundred bytes made by hand. A design refused outright gets one "Warning" box, nothing of it is built,
// and the screen shows no design, not the one opened before. The others open with only the bad part set
// right (and a warning in the log).
#include "TestSupport.h"

#include "CCanvas.h"
#include "CComposite.h"
#include "DDownloadDialog.h"
#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "HRoot.h"
#include "MModel.h"
#include "MProject.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "UInstanceFolder.h"
#include "UDialogs.h"
#include "VQmlFrame.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <cmath>
#include <memory>

using namespace DesignWriter;

namespace {

const QByteArray kProcessor = "<Node className=\"Quorvan.Forgel.Nodes.Devices.QDX\" typeNumber=\"0\">"
                              "<Property name=\"title\" value=\"QDX-20 (Main)\"/>"
                              "<Property name=\"label\" value=\"Main Rack\"/>"
                              "<Property name=\"nodeID\" value=\"1\"/>"
                              "<Property name=\"deviceType\" value=\"QDX-20\"/>"
                              "<Property name=\"ipAddress\" value=\"127.0.0.1\"/></Node>"
                              "<Node className=\"Quorvan.Forgel.Nodes.Gain\" typeNumber=\"0\">"
                              "<Property name=\"title\" value=\"Gain\"/><Property name=\"label\" value=\"Gain 1\"/>"
                              "<Property name=\"nodeID\" value=\"7\"/></Node>";

QByteArray project(const QByteArray& facility = "Lobby")
{
    return projectFile("<ProjectInfo><Facility name=\"" + facility + "\"/></ProjectInfo><Nodes>" + kProcessor
                       + "</Nodes>");
}

QByteArray label(int id)
{
    return "<Control name=\"T\" type=\"Label\"><id>" + QByteArray::number(id)
           + "</id><Property name=\"widget\"><label><x>0</x><y>0</y><width>20</width><height>9</height>"
             "</label></Property></Control>";
}

// A control-panel file: the canvas leaves, then one scene "Main" with one panel holding controls.
QByteArray panels(const QByteArray& controls, const QByteArray& canvas = "<size>6</size><aspect>1.7777778</aspect>",
                  const QByteArray& prolog = "", const QByteArray& scene = "Main")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<ControlPanel>"
           "<Canvas><Property name=\"attributes\">" + canvas + "<orientation>1</orientation></Property></Canvas>"
           "<Scenes><Scene name=\"" + scene + "\"><Panels><Panel name=\"Page 1\"><Controls>" + controls
           + "</Controls></Panel></Panels></Scene></Scenes></ControlPanel>\n";
}

QByteArray design(const QByteArray& vlp, const QByteArray& cpf, QList<Member> more = {})
{
    return archive(QList<Member>{member("/Hall.vlp", vlp), member("/Hall.cpf", cpf)} + more);
}

// Entities that would expand to a million characters from a few hundred bytes.
const QByteArray kLaughs = "<!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\">"
                           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                           "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n";

// A control-panel file that stops where line and column differ: the third line ends a Scene with the end tag
// of Panels, and reading stops at that tag's ">", the 35th character of the line.
const QByteArray kCrossed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>\n"
                            "  <Scenes><Scene name=\"A\"></Panels>\n</ControlPanel>\n";

// Translates only the words that say where reading stopped.
class WhereTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "XmlHandler") == 0 && qstrcmp(source, "line %1, column %2: %3") == 0)
            return QStringLiteral("Zeile %1, Spalte %2: %3");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TstHostile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    std::unique_ptr<DialogRecorder> m_dialogs;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        // Kept for opening by hand (vlr_screenshot) when asked for.
        const QString keep = qEnvironmentVariable("VLR_KEEP_FIXTURES");
        if (!keep.isEmpty())
            writeFile(keep + "/" + name, bytes);
        return path;
    }

    void open(MainWindow& window, const QString& path)
    {
        m_dialogs->openFileAnswer = path;
        window.getOpenAction()->trigger();
    }

    static QVariant prop(MainWindow& w, const char* name) { return w.getModel()->getInterfaceProperty(name); }

    // The bottom row and the header as the scene shows them: scene title, page dots, header, scene menu.
    static QString screen(MainWindow& w)
    {
        return QStringList{prop(w, "sceneTitle").toString(), prop(w, "pageCount").toString(),
                           prop(w, "headerTitle").toString(),
                           w.getFrame()->rootContext()->contextProperty("sceneMenuData").toStringList().join(','),
                           w.windowTitle()}
            .join('|');
    }
    // The screen of no design.
    static QString noDesign() { return QStringLiteral("|0|||Veltrane Remote admin - "); }

    // Reads the screen behind each warning box while the box is up.
    void watchBehindWarnings(MainWindow& window, QStringList& seen)
    {
        m_dialogs->onRequest = [&window, &seen](const UDialogs::Request& r) {
            if (r.kind == UDialogs::Kind::Warning)
                seen << screen(window);
        };
    }

    QList<UDialogs::Request> warnings() const
    {
        QList<UDialogs::Request> found;
        for (const auto& r : m_dialogs->requests) {
            if (r.kind == UDialogs::Kind::Warning)
                found.append(r);
        }
        return found;
    }

    // Opens a good design first, so that a refused one has something to leave behind.
    void openGoodDesign(MainWindow& window)
    {
        open(window, write("Good.cpz", design(project("Good Hall"), panels(label(1) + label(2), "", "", "Good"))));
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - Good.cpz"));
        QCOMPARE(prop(window, "headerTitle").toString(), QString("Good Hall"));
        QCOMPARE(prop(window, "sceneTitle").toString(), QString("Good"));
        QCOMPARE(window.getFrame()->rootContext()->contextProperty("sceneMenuData").toStringList(),
                 QStringList{"Good"});
        QVERIFY(window.getGoOnlineAction()->isEnabled());
        QVERIFY(window.getSendAction()->isEnabled());
        m_dialogs->requests.clear();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_dialogs = std::make_unique<DialogRecorder>(); }
    void cleanup()
    {
        m_dialogs.reset();
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- refused outright ----------------------------------------------------------------------------------

    void refusedDesigns_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("boxSays"); // a text the one warning box holds

        const QByteArray deep = QByteArray("<Nodes>").repeated(20000);
        QTest::newRow("project file nested 20000 deep")
            << design(projectFile(deep), panels(label(1))) << "nested deeper than 64 levels";
        QTest::newRow("panels nested 20000 deep")
            << design(project(), panels(QByteArray("<Control>").repeated(20000))) << "nested deeper than 64 levels";
        QTest::newRow("entities in the facility name")
            << design(project("&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;").replace("?>\n", "?>\n" + kLaughs), panels(label(1)))
            << "declares a document type";
        QTest::newRow("document type in the panels")
            << design(project(), panels(label(1), "", "<!DOCTYPE ControlPanel SYSTEM \"file:///etc/hostname\">\n"))
            << "declares a document type";
        QByteArray many;
        for (int i = 0; i < 20001; ++i)
            many += "<Control name=\"\" type=\"Label\"/>";
        QTest::newRow("20001 controls") << design(project(), panels(many)) << "more than 20000 controls";

        // Two members read from one stored range.
        Member vlp = member("/Hall.vlp", project());
        Member cpf = member("/Hall.cpf", panels(label(1)));
        // Its own bytes are there too, so the sizes add up to no more than the file.
        Member copy{"/copy.cpf", QByteArray(vlp.stored.size(), 'x'), -1, 8 + 2 * (12 + 2 * 9) + (12 + 2 * 9),
                    vlp.stored.size()};
        QTest::newRow("two members on one range") << archive({vlp, cpf, copy}) << "share the same bytes";
        // Refused before as well: the screen must still be emptied.
        QTest::newRow("cut archive") << design(project(), panels(label(1))).chopped(10) << "lies outside the file";

        // No archive at all: its words claim nothing, and the box says what the file is not.
        const QString notADesign = "neither a design archive nor a control-panel file";
        QTest::newRow("text renamed") << QByteArray("This is not a design, only a text file.\n") << notADesign;
        QTest::newRow("empty file") << QByteArray() << notADesign;
        QTest::newRow("three bytes") << QByteArray("\x01\x9a\x42", 3) << notADesign;
        QTest::newRow("nine random bytes") << QByteArray("\x8f\x01\xd2\x00\x43\xff\xff\xff\xff", 9) << notADesign;
    }

    void refusedDesigns()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, boxSays);
        MainWindow window;
        openGoodDesign(window);

        QStringList behindBox;
        watchBehindWarnings(window, behindBox);
        open(window, write(QString("%1.cpz").arg(QTest::currentDataTag()).replace(' ', '-'), bytes));
        QCOMPARE(warnings().size(), 1);
        // The box is shown over no design: the good design's scene, pages and header are gone before it.
        QCOMPARE(behindBox, QStringList{noDesign()});
        QCOMPARE(warnings().first().title, QString("Warning"));
        QVERIFY2(warnings().first().text.contains(boxSays), qPrintable(warnings().first().text));

        // Nothing built, and nothing of the design before on screen or in the title.
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - "));
        MModel* model = window.getModel();
        QCOMPARE(model->getScenes()->getCount(), 0);
        QList<HNode*> chassis;
        model->getRoot()->getNodeList("Chassis", &chassis);
        QCOMPARE(chassis.size(), 0);
        QCOMPARE(window.getFrame()->rootContext()->contextProperty("sceneMenuData").toStringList(), QStringList());
        QCOMPARE(prop(window, "sceneTitle").toString(), QString());
        QCOMPARE(prop(window, "headerTitle").toString(), QString());
        QCOMPARE(prop(window, "pageCount").toInt(), 0);
        QCOMPARE(model->getCurrentPanel(), nullptr);
        // Project Information (the setup menu stays in the header) holds the record of no project, not the
        // good design's "Good Hall".
        QCOMPARE(model->getProjectInfoString(), MProject().getDialogString());

        // Nothing is open, so there is nothing to take online or to send: neither can be chosen. The send
        // command, reached another way, says so as with no design at all, and never offers the refused file
        // to another installation.
        QVERIFY(!window.getGoOnlineAction()->isEnabled());
        QVERIFY(!window.getSendAction()->isEnabled());
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<DDownloadDialog*>(w))
                    dialog->reject();
            }
        });
        m_dialogs->requests.clear();
        window.getSendAction()->trigger();
        QCOMPARE(m_dialogs->requests.size(), 0);
        window.sendVC();
        QCOMPARE(warnings().size(), 1);
        QCOMPARE(warnings().first().text, QString("Please Save before Sending to Mobile Device"));
        QCOMPARE(model->getPanelPath(), QString());

        // The next good design opens and takes its name again.
        openGoodDesign(window);
    }

    // A control-panel or project file that cannot be read is refused with the reason in the box, and where
    // reading stopped, and the box names the file the user chose: for an archive the archive, not the copy
    // unpacked from it.
    void refusedPanelFileSaysWhy_data()
    {
        QTest::addColumn<QString>("name"); // the file chosen, in the test's folder
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("says"); // the box's first words
        const QString panelFile = "The control-panel file could not be read (";
        const QString projectFile = "The project file of this design cannot be read (";
        const QByteArray doctype = "<!DOCTYPE ControlPanel SYSTEM \"file:///etc/hostname\">\n";
        const QByteArray tooDeep = panels(label(1) + QByteArray("<a>").repeated(59) + QByteArray("</a>").repeated(59));
        const QByteArray leftOpen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel><Scenes><Scene name=\"A\">";
        QTest::newRow("document type") << "Doctype.cpf" << panels(label(1), "", doctype) << "declares a document type"
                                       << panelFile;
        QTest::newRow("nested 65 deep") << "Deep.cpf" << tooDeep << "nested deeper than 64 levels" << panelFile;
        QTest::newRow("left open") << "Open.cpf" << leftOpen << "unexpected end of file" << panelFile;
        QTest::newRow("a directory") << "Folder.cpf" << QByteArray() << "is a directory" << panelFile;
        QTest::newRow("gone") << "Gone.cpf" << QByteArray() << "No such file or directory" << panelFile;
        QTest::newRow("document type, packed")
            << "Doctype.cpz" << design(project(), panels(label(1), "", doctype)) << "declares a document type"
            << panelFile;
        QTest::newRow("nested 65 deep, packed") << "Deep.cpz" << design(project(), tooDeep)
                                                << "nested deeper than 64 levels" << panelFile;
        QTest::newRow("left open, packed") << "Open.cpz" << design(project(), leftOpen) << "unexpected end of file"
                                           << panelFile;
        // Where reading stopped, at a place whose line and column differ (kCrossed).
        const QByteArray crossed = kCrossed;
        QTest::newRow("crossed tags") << "Crossed.cpf" << crossed << "line 3, column 35: tag mismatch" << panelFile;
        QTest::newRow("crossed tags, packed") << "Crossed.cpz" << design(project(), crossed)
                                              << "line 3, column 35: tag mismatch" << panelFile;
        // The same in the project file: a Node ended by the end tag of Nodes, whose ">" is the 38th character
        // of the fourth line.
        const QByteArray crossedProject = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"4.2\">\n"
                                          "<ProjectInfo><Facility name=\"Hall\"/></ProjectInfo>\n"
                                          "<Nodes><Node className=\"Gain\"></Nodes>\n</Project>\n";
        QTest::newRow("crossed tags in the project file")
            << "CrossedProject.cpz" << design(crossedProject, panels(label(1))) << "line 4, column 38: tag mismatch"
            << projectFile;
    }

    void refusedPanelFileSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(QString, says);
        MainWindow window;
        openGoodDesign(window);
        const QString path = m_dir.filePath(name);
        const QString tag = QTest::currentDataTag();
        if (tag == "a directory")
            QVERIFY(QDir().mkpath(path));
        else if (tag != "gone")
            write(name, bytes);

        QStringList behindBox;
        watchBehindWarnings(window, behindBox);
        open(window, path);
        QCOMPARE(warnings().size(), 1);
        QCOMPARE(behindBox, QStringList{noDesign()});
        const QString text = warnings().first().text;
        QVERIFY2(text.startsWith(says), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.endsWith("\n\n" + path), qPrintable(text));
        QVERIFY2(!text.contains(UInstanceFolder::extractionFolder()), qPrintable(text));
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - "));
        QCOMPARE(window.getModel()->getScenes()->getCount(), 0);
        QCOMPARE(window.getModel()->getPanelPath(), QString());
    }

    // The box that refuses a design shows the file's name as it is, whatever it holds: a name that reads as markup
    // is not drawn as such (huge red letters, the box's line breaks lost), as the user sees the real box.
    void fileNameShownAsWritten()
    {
        MainWindow window;
        window.show();
        const QString path = write("<font size=7 color=red>Hall.cpz", design(project(), panels(label(1))).chopped(10));
        m_dialogs.reset();
        QString shown;
        int red = -1;
        int lines = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
                if (!label || !box->isVisible())
                    continue;
                shown = box->text();
                const QImage image = label->grab().toImage();
                red = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        red += pixel.red() > 160 && pixel.green() < 90 && pixel.blue() < 90 ? 1 : 0;
                    }
                }
                lines = label->height() / label->fontMetrics().lineSpacing();
                box->accept();
            }
        });
        poll.start(50);
        window.getModel()->openPanel(path);
        poll.stop();
        QVERIFY2(shown.startsWith("The design file " + path + " cannot be opened.\n\n"), qPrintable(shown));
        QCOMPARE(red, 0);
        // The sentence with the name, a blank line and the reason, which the box may wrap further.
        QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
    }

    // Where reading stopped is said in the user's language, as every other text of the box is.
    void whereReadingStoppedIsTranslated()
    {
        MainWindow window;
        WhereTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        open(window, write("Translated.cpf", kCrossed));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(warnings().size(), 1);
        QVERIFY2(warnings().first().text.contains("(Zeile 3, Spalte 35: tag mismatch)"), qPrintable(warnings().first().text));
    }

    // --- opened with the bad part set right ----------------------------------------------------------------

    // A size or aspect that is no number, not positive or beyond any screen keeps its default (6 inches,
    // 16:9), and the canvas answers what it uses.
    void canvasOutOfBounds_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QByteArray>("aspect");
        QTest::addColumn<float>("usedSize");
        QTest::addColumn<float>("usedAspect");
        const float wide = 16.0f / 9.0f;
        QTest::newRow("infinite size, huge aspect") << QByteArray("inf") << QByteArray("1e9") << 6.0f << wide;
        QTest::newRow("huge size, infinite aspect") << QByteArray("1e9") << QByteArray("inf") << 6.0f << wide;
        QTest::newRow("not a number") << QByteArray("nan") << QByteArray("-nan") << 6.0f << wide;
        QTest::newRow("negative") << QByteArray("-7") << QByteArray("-1.5") << 6.0f << wide;
        QTest::newRow("zero") << QByteArray("0") << QByteArray("0") << 6.0f << wide;
        QTest::newRow("just beyond") << QByteArray("100.5") << QByteArray("10.5") << 6.0f << wide;
        QTest::newRow("aspect too narrow") << QByteArray("7") << QByteArray("0.09") << 7.0f << wide;
        QTest::newRow("no number") << QByteArray("large") << QByteArray("1.5") << 6.0f << 1.5f;
        QTest::newRow("at the bounds") << QByteArray("100") << QByteArray("10") << 100.0f << 10.0f;
        QTest::newRow("lowest aspect") << QByteArray("7") << QByteArray("0.1") << 7.0f << 0.1f;
    }

    void canvasOutOfBounds()
    {
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, aspect);
        QFETCH(float, usedSize);
        QFETCH(float, usedAspect);
        MainWindow window;
        if (usedSize == 6.0f)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Canvas size .* the default 6 is used"));
        if (usedAspect == 16.0f / 9.0f)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Canvas aspect .* the default 1.77778 is used"));
        const QByteArray canvas = "<size>" + size + "</size><aspect>" + aspect + "</aspect>";
        open(window, write(QString("canvas-%1.cpz").arg(QTest::currentDataTag()).replace(' ', '-'),
                           design(project(), panels(label(1), canvas))));
        QCOMPARE(warnings().size(), 0);
        CCanvas* used = window.getCanvas();
        QCOMPARE(used->getSize(), usedSize);
        QCOMPARE(used->getAspect(), usedAspect);
        // Portrait: the short side is the diagonal over the root of aspect squared plus one.
        const float dpi = used->getScreenResolution();
        QVERIFY(dpi > 0);
        const int expected = int(dpi * usedSize / std::sqrt(usedAspect * usedAspect + 1.0f));
        QVERIFY2(qAbs(used->getWidth() - expected) <= 1, qPrintable(QString::number(used->getWidth())));
        QCOMPARE(window.getModel()->getScenes()->getCount(), 1);
    }

    // A design may name the program's own scene objects as its top and bottom rows and nothing else; a
    // refused row keeps the default row.
    void qmlRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");
        const QString toolBar = "qrc:/qml/objects/QmlToolBarObject.qml";
        QTest::newRow("parent step") << "qrc:/qml/objects/../QmlDesktop.qml" << toolBar;
        QTest::newRow("escaped parent step") << "qrc:/qml/objects/..%2FQmlDesktop.qml" << toolBar;
        QTest::newRow("escaped dots") << "qrc:/qml/objects/%2e%2e/QmlDesktop.qml" << toolBar;
        QTest::newRow("twice escaped") << "qrc:/qml/objects/..%252FQmlDesktop.qml" << toolBar;
        QTest::newRow("backslash step") << "qrc:/qml/objects/..\\QmlDesktop.qml" << toolBar;
        QTest::newRow("other scheme") << "file:///tmp/QmlToolBarObject.qml" << toolBar;
        QTest::newRow("prefix only") << "qrc:/qml/objects/" << toolBar;
        QTest::newRow("own status bar") << "qrc:/qml/objects/QmlStatusBarObject.qml"
                                        << "qrc:/qml/objects/QmlStatusBarObject.qml";
        QTest::newRow("no row") << "?" << "?";
    }

    void qmlRows()
    {
        QFETCH(QString, row);
        QFETCH(QString, shown);
        MainWindow window;
        window.show();
        if (shown != row)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Row .* the default row is shown$"));
        const QByteArray canvas = "<size>6</size><aspect>1.7777778</aspect><topRow>" + row.toUtf8() + "</topRow>";
        open(window, write(QString("rows-%1.cpz").arg(QTest::currentDataTag()).replace(' ', '-'),
                           design(project(), panels(label(1), canvas))));
        QCOMPARE(warnings().size(), 0);
        QCOMPARE(window.getCanvas()->getInterfaceProperty("topRow"), shown);
    }

    // A member two missing folder levels deep is skipped (a warning in the log, nothing for the user); the
    // design opens.
    void deepMemberIsSkipped()
    {
        MainWindow window;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not access parent directory of: "));
        open(window, write("deep-member.cpz", design(project(), panels(label(1)),
                                                     {member("/images/small/logo.png", "png")})));
        QCOMPARE(m_dialogs->requests.size(), 1); // the file dialog only
        QCOMPARE(window.getModel()->getScenes()->getCount(), 1);
        QCOMPARE(prop(window, "headerTitle").toString(), QString("Lobby"));
        QVERIFY(!QFileInfo::exists(UArchive::instance()->getArchivePath() + "/images"));
    }

    // Numbers from a design at the ends of their range: nothing counts past them (the sanitizer build stops
    // at the first overflow).
    void extremeNumbers()
    {
        MainWindow window;
        const QByteArray min = "-2147483648";
        const QByteArray max = "2147483647";
        const QByteArray bound = "<block>Gain 1</block><nodeID>7</nodeID><nodeCategory>Blocks</nodeCategory>"
                                 "<connection>Chassis|||1</connection>";
        const QByteArray controls =
            "<Control name=\"Level\" type=\"Slider\">" + bound + "<id>" + max
            + "</id><Property name=\"widget\"><slider><x>" + max + "</x><y>" + min + "</y><width>" + max
            + "</width><height>" + max + "</height><id>" + max + "</id><link>" + max + "</link></slider>"
              "<textedit><x>" + min + "</x><y>1e30</y><width>-1</width><height>" + min + "</height><id>2</id><link>"
            + min + "</link></textedit></Property><Property name=\"attributes\"><range><index1>" + min
            + "</index1><index2>" + min + "</index2><channelLabel>x</channelLabel><cardPin>" + min
            + "</cardPin><minimum>-3.4e38</minimum><maximum>3.4e38</maximum><step>1e-45</step><format>nn.nnnnnnnnnnnn"
              "</format><link>4294967295</link><field>4294967295</field><struct>4294967295</struct>"
              "<transform>strV</transform></range></Property></Control>"
              "<Control name=\"Mute\" type=\"Button\">" + bound + "<Property name=\"widget\"><button><x>" + min
            + "</x><y>" + max + "</y><width>" + min + "</width><height>" + max
            + "</height><action>alternating</action></button></Property><Property name=\"attributes\"><list><index1>"
            + max + "</index1><channelLabel>y</channelLabel><cardPin>-1</cardPin><set>F,O</set>"
              "<transform>chrL</transform><struct>2147483648</struct></list></Property></Control>";
        open(window, write("extreme-numbers.cpz", design(project(), panels(controls))));
        QCOMPARE(warnings().size(), 0);
        QCOMPARE(window.getModel()->getScenes()->getCount(), 1);
    }
};

VLR_TEST_MAIN(TstHostile)
#include "tst_hostile.moc"
