// The main window as the user meets it: shape, texts, menus, tool bar, the Go Online check mark, the
// settings file and both ways out.
#include "TestSupport.h"

#include "DesignWriter.h"
#include "MModel.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "UDialogs.h"
#include "USettings.h"
#include "UUrlOpener.h"
#include "VQmlFrame.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QToolBar>

// Receives what the desktop service would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QUrl opened;
public slots:
    void open(const QUrl& url) { opened = url; }
};

class TstShell : public QObject
{
    Q_OBJECT

private slots:
    void init() { UDialogs::setHandler([this](const UDialogs::Request& r) { return answer(r); }); }
    void cleanup()
    {
        UDialogs::clearHandler();
        UUrlOpener::clearOpener();
        MainWindow::setHelpFilePath(QString());
        m_requests.clear();
        m_openAnswer.clear();
    }

    void windowShapeAndTitle()
    {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString("MainWindow"));
        window.setApplication(qApp);
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - "));
        QCOMPARE(window.objectName(), QString("MainWindow"));
        QCOMPARE(window.font().families().value(0), QString("Calibri"));
        QCOMPARE(window.font().pointSize(), 10);
        QCOMPARE(window.contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(window.findChild<QWidget*>("centralWidget"));
        QVERIFY(!window.findChild<QWidget*>("centralWidget")->isEnabled());

        // The window is shrink-wrapped around the canvas and cannot be resized.
        auto* menuBar = window.findChild<QMenuBar*>("menuBar");
        auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
        QVERIFY(menuBar && toolBar);
        const CCanvas* canvas = window.getCanvas();
        const QSize expected(canvas->getWidth() + 2, canvas->getHeight() + menuBar->height() + toolBar->height() + 4);
        QCOMPARE(window.size(), expected);
        QCOMPARE(window.minimumSize(), expected);
        QCOMPARE(window.maximumSize(), expected);
        // The canvas follows the screen: diagonal 6", 16:9, portrait, so 2.9416" wide (6 / sqrt(337/81))
        // and 5.2295" high; 282 by 502 pixels at 96 dots per inch.
        const float dpi = window.getFrame()->getScreenResolution();
        QVERIFY(dpi > 0);
        QCOMPARE(canvas->getWidth(), int(dpi * 2.941567f));
        QCOMPARE(canvas->getHeight(), int(dpi * 5.229453f));
        if (dpi == 96.0f)
            QCOMPARE(QSize(canvas->getWidth(), canvas->getHeight()), QSize(282, 502));
        // Nothing writes to the status bar; it stays hidden so it cannot cover the scene.
        auto* statusBar = window.findChild<QStatusBar*>("statusBar");
        QVERIFY(statusBar);
        QVERIFY(statusBar->isHidden());
    }

    // Started with nothing open, the window is the one every example opens in (284x565 on a desktop screen,
    // as under Xvfb): the canvas lies whole in the window's central area, its bottom row and arrows too, and
    // opening a design leaves the window as it is.
    void freshWindowIsTheExamplesWindow()
    {
        VQmlFrame::setScreenResolution(VQmlFrame::DesktopResolution);
        const auto screenAgain = qScopeGuard([] { VQmlFrame::setScreenResolution(0); });
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* splitter = window.findChild<QSplitter*>();
        QVERIFY(splitter && splitter->count() == 1);
        QWidget* scene = splitter->widget(0);
        const auto sceneCut = [&window, scene]() -> QString {
            QWidget* central = window.centralWidget();
            const QRect shown(scene->mapTo(central, QPoint(0, 0)), scene->size());
            const CCanvas* canvas = window.getCanvas();
            if (shown.size() != QSize(canvas->getWidth(), canvas->getHeight()))
                return QStringLiteral("the scene is %1x%2, the canvas %3x%4")
                    .arg(shown.width())
                    .arg(shown.height())
                    .arg(canvas->getWidth())
                    .arg(canvas->getHeight());
            if (!central->rect().contains(shown))
                return QStringLiteral("the scene (%1x%2 at %3,%4) is cut by the window's %5x%6 central area")
                    .arg(shown.width())
                    .arg(shown.height())
                    .arg(shown.x())
                    .arg(shown.y())
                    .arg(central->width())
                    .arg(central->height());
            return QString();
        };
        const QSize fresh = window.size();
        QString cut = sceneCut();
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QCOMPARE(window.minimumSize(), fresh);
        QCOMPARE(window.maximumSize(), fresh);

        QVERIFY(window.openDesign(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        QTest::qWait(50);
        QCOMPARE(fresh, window.size());
        QCOMPARE(fresh, QSize(284, 565));
        cut = sceneCut();
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void menusAndToolBar()
    {
        MainWindow window;
        auto* menuBar = window.findChild<QMenuBar*>("menuBar");
        QVERIFY(menuBar);
        const QList<QAction*> menus = menuBar->actions();
        QCOMPARE(menus.size(), 3);
        const QStringList titles = {"&File", "&Tools", "&Help"};
        const QList<QStringList> entries = {{"&Open Remote app File...", "", "E&xit"},
                                            {"&Go Online...", "", "&Send to Mobile Device..."},
                                            {"&Help Topics...", "", "&About Veltrane Remote admin..."}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(menus[i]->text(), titles[i]);
            QVERIFY(menus[i]->menu());
            QStringList texts;
            for (QAction* a : menus[i]->menu()->actions())
                texts << (a->isSeparator() ? QString() : a->text());
            QCOMPARE(texts, entries[i]);
        }
        QStringList tools;
        auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
        QVERIFY(toolBar);
        for (QAction* a : toolBar->actions())
            tools << (a->isSeparator() ? QString("|") : a->text());
        QCOMPARE(tools, QStringList({"&Open Remote app File...", "|", "&Go Online...", "|", "&Send to Mobile Device..."}));

        QVERIFY(window.getGoOnlineAction()->isCheckable());
        QVERIFY(!window.getOpenAction()->isCheckable());
        for (QAction* a : {window.getOpenAction(), window.getGoOnlineAction(), window.getSendAction()})
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        // Opening is always offered; going online and sending only with a design open (none is yet).
        QVERIFY(window.getOpenAction()->isEnabled());
        for (QAction* a : {window.getOpenAction(), window.getExitAction(), window.getGoOnlineAction(),
                           window.getSendAction(), window.getAboutAction(), window.getHelpAction()})
            QVERIFY(a->shortcut().isEmpty());
    }

    // Go Online and Send can be chosen only while a design is open: not in a fresh window, and not after a
    // design was refused (which closed the one before), in the menu and on the tool bar alike.
    void connectionActionsFollowTheDesign()
    {
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
        QVERIFY(toolBar);
        const auto choosable = [&window, toolBar]() {
            QStringList found;
            for (QAction* a : {window.getGoOnlineAction(), window.getSendAction()}) {
                QWidget* button = toolBar->widgetForAction(a);
                if (a->isEnabled() && button && button->isEnabled())
                    found << a->text();
            }
            return found;
        };
        const QStringList both = {"&Go Online...", "&Send to Mobile Device..."};
        QCOMPARE(choosable(), QStringList());
        // A fresh window shows no design: no page dots and no scene title in the bottom row.
        QCOMPARE(window.getModel()->getInterfaceProperty("pageCount").toInt(), 0);
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString());
        // Chosen anyway (a shortcut would reach a disabled action no more than a click), nothing happens.
        window.getGoOnlineAction()->trigger();
        QVERIFY(!window.getModel()->getOnline());
        QVERIFY(!window.getGoOnlineAction()->isChecked());
        window.getSendAction()->trigger();
        QCOMPARE(m_requests.size(), 0);

        QVERIFY(window.openDesign(writeDesign()));
        QCOMPARE(choosable(), both);

        QVERIFY(!window.openDesign(m_dir.filePath("Missing.cpz")));
        QCOMPARE(m_requests.last().kind, UDialogs::Kind::Warning);
        QCOMPARE(choosable(), QStringList());

        QVERIFY(window.openDesign(writeDesign()));
        QCOMPARE(choosable(), both);
    }

    void goOnlineCheckMarkFollowsModel()
    {
        MainWindow window;
        QVERIFY(window.openDesign(writeDesign()));
        QAction* goOnline = window.getGoOnlineAction();
        QCOMPARE(goOnline->isChecked(), false);
        goOnline->trigger();
        QCOMPARE(window.getModel()->getOnline(), true);
        QCOMPARE(goOnline->isChecked(), true);
        goOnline->trigger();
        QCOMPARE(window.getModel()->getOnline(), false);
        QCOMPARE(goOnline->isChecked(), false);

        // Send takes the design offline first, whatever the transfer then answers (here the address dialog
        // is cancelled as soon as it shows).
        goOnline->trigger();
        QVERIFY(window.getModel()->getOnline());
        QTimer cancel;
        cancel.setInterval(20);
        connect(&cancel, &QTimer::timeout, &cancel, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancel.start();
        window.getSendAction()->trigger();
        QCOMPARE(window.getModel()->getOnline(), false);
        QCOMPARE(goOnline->isChecked(), false);
    }

    void openStoresFolderOfLastFile()
    {
        MainWindow window;
        window.setApplication(qApp);
        // The file does not exist: the model reports the failure, the title names no design, and the next
        // dialog still starts in its folder.
        m_openAnswer = "/x/y/Lobby.cpz";
        window.getOpenAction()->trigger();
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests[0].kind, UDialogs::Kind::OpenFile);
        QCOMPARE(m_requests[0].title, QString("Open Control Panel File"));
        QCOMPARE(m_requests[0].filter, QString("Control Panel Files (*.cpz *.cpf )"));
        QCOMPARE(m_requests[0].directory, QString());
        QCOMPARE(m_requests[1].kind, UDialogs::Kind::Warning);
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - "));
        QCOMPARE(USettings::settingsFile()->value("Path/Panels").toString(), QString("/x/y/"));
        QVERIFY(USettings::settingsFilePath().startsWith(VlrTest::homeFolder()));

        // The next dialog starts where the last file was; a cancelled dialog changes nothing.
        m_openAnswer.clear();
        window.getOpenAction()->trigger();
        QCOMPARE(m_requests.size(), 3);
        QCOMPARE(m_requests[2].directory, QString("/x/y/"));
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - "));
    }

    // Received designs land below the home folder, in the folder the settings file names.
    void designsFolder_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QString() << "/download.cpn";
        QTest::newRow("leading slash") << "/Designs" << "/Designs/download.cpn";
        QTest::newRow("no leading slash") << "Designs" << "/Designs/download.cpn";
    }
    void designsFolder()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        USettings::settingsFile()->setValue("Path/Designs", setting);
        MModel model;
        QCOMPARE(model.getPanelPath(false), QDir::homePath() + expected);
        QVERIFY(!QDir(QDir::homePath() + "/Designs").exists());
        QCOMPARE(model.getPanelPath(true), QDir::homePath() + expected);
        if (!setting.isEmpty())
            QVERIFY(QDir(QDir::homePath() + "/Designs").exists());
        QDir(QDir::homePath() + "/Designs").removeRecursively();
        USettings::settingsFile()->remove("Path/Designs");
    }

    void desktopSceneIsLoaded()
    {
        MainWindow window;
        window.show();
        VQmlFrame* frame = window.getFrame();
        QVERIFY(frame->rootObject());
        QCOMPARE(frame->source(), QUrl("qrc:/qml/QmlDesktop.qml"));
        QObject* intrf = frame->getInterface();
        QVERIFY(intrf);
        QCOMPARE(intrf->property("rightClickEnable").toBool(), false);
        auto* top = frame->rootObject()->findChild<QQuickItem*>("topRow");
        QVERIFY(top);
        QTRY_VERIFY(top->property("item").value<QObject*>());
        QObject* indicator = top->property("item").value<QObject*>()->findChild<QObject*>("connectInd");
        QVERIFY(indicator);
        QCOMPARE(indicator->property("source").toUrl().fileName(), QString("indicator_red.png"));
        auto* bottom = frame->rootObject()->findChild<QQuickItem*>("bottomRow");
        QVERIFY(bottom);
        QTRY_VERIFY(bottom->property("item").value<QObject*>());
    }

    // The help is the file the build puts beside the program, opened by the desktop's own handler.
    void helpOpensTheBundledFile()
    {
        QCOMPARE(MainWindow::helpFilePath(),
                 QCoreApplication::applicationDirPath() + "/../Resources/Help/VLRAdmin_Help.pdf");
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        const QString help = dir.filePath("VLRAdmin_Help.pdf");
        QVERIFY(writeHelp(help));
        MainWindow::setHelpFilePath(help);
        MainWindow window;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        window.getHelpAction()->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.opened, QUrl::fromLocalFile(help));
        QVERIFY(m_requests.isEmpty());
    }

    // The log names the source of each of the program's lines from the project's folder, as every build names it.
    void logLinesNameTheirSourceFromTheProjectFolder()
    {
        static QString source;
        source = QStringLiteral("<no line>");
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context,
                                                                     const QString& message) {
            if (message.startsWith(QLatin1String("Help File Name: ")))
                source = QString::fromUtf8(context.file);
        });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        UUrlOpener::setOpener([](const QUrl&) { return true; });
        MainWindow window;
        window.getHelpAction()->trigger();
        QCOMPARE(source, QStringLiteral("code/Desktop/Admin/MainWindow.cpp"));
    }

    // Help > Help Topics, chosen with the mouse: a help that does not open is never silent. A desktop with
    // no program for PDF files, and a help file that is not there, each give a box naming the file.
    void helpThatDoesNotOpenIsReported_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<QString>("boxSays"); // "" for no box
        QTest::newRow("opened") << true << true << QString();
        QTest::newRow("no program for the file") << true << false << "The help could not be opened";
        QTest::newRow("file missing") << false << true << "The help file is missing";
    }
    void helpThatDoesNotOpenIsReported()
    {
        QFETCH(bool, fileExists);
        QFETCH(bool, desktopOpens);
        QFETCH(QString, boxSays);
        QTemporaryDir dir(VlrTest::testFolderTemplate());
        // Given as the program gives it, with a step back up: the box names the file plainly.
        const QString help = dir.filePath("Help/VLRAdmin_Help.pdf");
        if (fileExists)
            QVERIFY(writeHelp(help));
        MainWindow::setHelpFilePath(dir.filePath("Resources/../Help/VLRAdmin_Help.pdf"));
        QList<QUrl> opened;
        UUrlOpener::setOpener([&](const QUrl& url) {
            opened << url;
            return desktopOpens;
        });

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* menuBar = window.findChild<QMenuBar*>("menuBar");
        QVERIFY(menuBar && menuBar->actions().size() == 3);
        QAction* helpMenu = menuBar->actions().at(2);
        QCOMPARE(helpMenu->text(), QString("&Help"));
        QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(helpMenu).center());
        QMenu* menu = helpMenu->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(window.getHelpAction()).center());
        QTRY_VERIFY(!menu->isVisible());

        QCOMPARE(opened, fileExists ? QList<QUrl>{QUrl::fromLocalFile(help)} : QList<QUrl>());
        if (boxSays.isEmpty()) {
            QVERIFY(m_requests.isEmpty());
            return;
        }
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, UDialogs::Kind::Information);
        QCOMPARE(m_requests[0].title, QString("Help"));
        QVERIFY2(m_requests[0].text.contains(boxSays), qPrintable(m_requests[0].text));
        QVERIFY2(m_requests[0].text.contains(help), qPrintable(m_requests[0].text));
    }

    void aboutShowsVersion()
    {
        MainWindow window;
        window.getAboutAction()->trigger();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, UDialogs::Kind::About);
        QCOMPARE(m_requests[0].title, QString("About"));
        QVERIFY(m_requests[0].text.startsWith("Version 3.1.18.0\n\n"));
    }

    // Both ways out end the event loop with code 0, and a second window in the same process starts clean.
    void exitAndCloseEndWithZero_data()
    {
        QTest::addColumn<bool>("useExitAction");
        QTest::newRow("E&xit") << true;
        QTest::newRow("close window") << false;
    }
    void exitAndCloseEndWithZero()
    {
        QFETCH(bool, useExitAction);
        for (int round = 0; round < 2; ++round) {
            auto* window = new MainWindow();
            window->setApplication(qApp);
            window->show();
            QVERIFY(window->openDesign(writeDesign()));
            window->getGoOnlineAction()->trigger();
            QVERIFY(window->getModel()->getOnline());
            MModel* model = window->getModel();
            bool wasOnlineAtClose = true;
            QTimer::singleShot(50, window, [&] {
                if (useExitAction) {
                    window->getExitAction()->trigger();
                } else {
                    window->close();
                }
                wasOnlineAtClose = model->getOnline();
            });
            const int rc = QApplication::exec();
            QCOMPARE(rc, 0);
            QCOMPARE(wasOnlineAtClose, false);
            delete window;
        }
    }

private:
    // A bare control-panel file of one scene with one label, bound to no device.
    QString writeDesign()
    {
        const QString path = m_dir.filePath("Plain.cpf");
        DesignWriter::writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel><Scenes>"
                                      "<Scene name=\"Main\"><Panels><Panel name=\"Page 1\"><Controls>"
                                      "<Control name=\"T\" type=\"Label\"><id>1</id><Property name=\"widget\">"
                                      "<label><x>0</x><y>0</y><width>20</width><height>9</height></label>"
                                      "</Property></Control></Controls></Panel></Panels></Scene></Scenes>"
                                      "</ControlPanel>\n");
        return path;
    }

    static bool writeHelp(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0;
    }

    QVariant answer(const UDialogs::Request& request)
    {
        m_requests.append(request);
        if (request.kind == UDialogs::Kind::OpenFile)
            return m_openAnswer;
        return QVariant();
    }

    QList<UDialogs::Request> m_requests;
    QString m_openAnswer;
    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
};

VLR_TEST_MAIN(TstShell)
#include "tst_shell.moc"
