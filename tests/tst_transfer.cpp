// Design transfer between installations: the address dialog, the sender's road from the Tools menu to the
// bytes on a loopback listener, receive mode with a loopback peer (and every way a receive can go wrong
// without touching the design received before), and one installation sending to another.
#include "TestSupport.h"

#include "CComposite.h"
#include "CControl.h"
#include "DDownloadDialog.h"
#include "DesignWriter.h"
#include "FileEntries.h"
#include "IIPAddress.h"
#include "IKvexEndpoint.h"
#include "IRestAPIClient.h"
#include "ITcpClient.h"
#include "ITcpServer.h"
#include "MModel.h"
#include "MProject.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "PFileProtocol.h"
#include "SceneDesigns.h"
#include "TransferListener.h"
#include "TransferPeer.h"
#include "UArchive.h"
#include "UArchiveHeader.h"
#include "UInstanceFolder.h"
#include "UDialogs.h"
#include "UHostProbe.h"
#include "USettings.h"
#include "VQmlFrame.h"
#include "WWidget.h"

#include <QAction>
#include <QCryptographicHash>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QProgressDialog>
#include <QQuickItem>
#include <QPushButton>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DesignWriter;
using namespace FileEntries;
using namespace SceneDesigns;

namespace {

constexpr int Patience = 15000;

// A design whose page offers a command button that posts the system command "Receive..." (control 2).
QByteArray receiverDesign()
{
    const QByteArray button = "<Control name=\"Receive\" type=\"CommandButton\"><id>2</id><Property name=\"widget\">"
                              "<cmdbutton><x>20</x><y>60</y><width>120</width><height>40</height><title>Receive...</title>"
                              "<system>Receive...</system></cmdbutton></Property></Control>";
    QByteArray panels = panelFile("Receiver");
    panels.replace("</Controls>", button + "</Controls>");
    const QByteArray project = projectFile("<ProjectInfo><Facility name=\"Receiver\"/></ProjectInfo>\n<Nodes>\n</Nodes>");
    return archive({member("/Receiver.vlp", project), member("/Receiver.cpf", panels)});
}

// A control-panel file whose Project section carries the exit PIN (without the section when pin is null: a
// section without a PIN would take the project file's away); left open, it is cut before its end, so that
// reading it fails.
QByteArray panelFileWithPin(const QByteArray& scene, const QByteArray& pin, bool leftOpen = false)
{
    QByteArray panels = panelFile(scene);
    if (!pin.isNull())
        panels.replace("<ControlPanel>\n", "<ControlPanel>\n<Project><Property name=\"attributes\"><Facility><name>"
                                               + scene + "</name></Facility><ExitCode><exitPIN>" + pin
                                               + "</exitPIN></ExitCode></Property></Project>\n");
    if (leftOpen)
        panels.truncate(panels.indexOf("</Scenes>"));
    return panels;
}

// A design archive whose project file's ExitCode element carries projectPin and whose control-panel file's
// Project section carries panelPin (each left out when null). projectTail follows the project file's devices
// (an unclosed element makes the project file fail there); panelLeftOpen cuts the control-panel file short.
QByteArray designWithPins(const QByteArray& scene, const QByteArray& projectPin, const QByteArray& panelPin,
                          const QByteArray& projectTail = QByteArray(), bool panelLeftOpen = false)
{
    QByteArray info = "<ProjectInfo><Facility name=\"" + scene + "\"/>";
    if (!projectPin.isNull())
        info += "<ExitCode ExitPIN=\"" + projectPin + "\"/>";
    info += "</ProjectInfo>\n<Nodes>\n</Nodes>" + projectTail;
    return archive({member("/" + QString(scene) + ".vlp", projectFile(info)),
                    member("/" + QString(scene) + ".cpf", panelFileWithPin(scene, panelPin, panelLeftOpen))});
}

QByteArray sha(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// The sender's transport as a send sets it up, connected to a loopback listener.
bool connectSender(ITcpClient& client, quint16 port)
{
    client.setHostStatusWatchdogEnabled(false);
    client.setAddress(QHostAddress::LocalHost);
    client.setPort(port);
    client.setConnectTime(1000);
    return client.open();
}

// Types into whatever has the keyboard focus in the window, as the keyboard would.
void typeInto(QWidget* window, const QString& text)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClicks(target, text);
}

void pressKey(QWidget* window, Qt::Key key)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key);
}

// Runs step every 20 ms until it answers true (at most for the test's patience, and never past the test
// function that started it: cleanup() ends every poll left, whose step may refer to that function's objects);
// owns nothing after that.
void poll(std::function<bool()> step)
{
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("poll"));
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries = Patience / 20, step]() mutable {
        if (step() || --tries <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers the send dialog once it is up: four octets typed field by field with Tab between, then Return
// (or Escape when octets is empty).
void answerSendDialog(const QStringList& octets)
{
    poll([octets] {
        auto* dialog = qobject_cast<DDownloadDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning() << "the send dialog did not become active";
        if (octets.isEmpty()) {
            pressKey(dialog, Qt::Key_Escape);
            return true;
        }
        for (int i = 0; i < octets.size(); ++i) {
            typeInto(dialog, octets[i]);
            if (i + 1 < octets.size())
                pressKey(dialog, Qt::Key_Tab);
        }
        pressKey(dialog, Qt::Key_Return);
        return true;
    });
}

QMessageBox* receiveBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Receive Control Panel..."))
            return box;
    }
    return nullptr;
}

// Clicks the receive box's Cancel. Without the box or its Cancel the running test fails, and a box is
// closed all the same, so that the receive does not wait for ever.
void pressCancel(QMessageBox* box)
{
    QAbstractButton* cancel = box ? box->button(QMessageBox::Cancel) : nullptr;
    if (cancel) {
        QTest::mouseClick(cancel, Qt::LeftButton);
        return;
    }
    QTest::qFail(box ? "the receive box has no Cancel button" : "no receive box to cancel", __FILE__, __LINE__);
    if (box)
        box->reject();
}

// The shape of the cursor the application puts over every window, or -1 for none.
int overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

// The folders (and anything else) named like a check's unpacking, beside the extraction folder.
QStringList checkFolders()
{
    const QFileInfo extraction(UInstanceFolder::extractionFolder());
    QStringList found;
    const QFileInfoList entries = extraction.dir().entryInfoList({extraction.fileName() + "-check-*"},
                                                                 QDir::AllEntries | QDir::System | QDir::Hidden
                                                                     | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        found << entry.absoluteFilePath();
    found.sort();
    return found;
}

// Another instance of the program for the same user (the same home, data and extraction folders), as a process
// of its own: what it does is in second_instance.cpp.
void startSecondInstance(QProcess& other, const QStringList& arguments)
{
    other.setProcessChannelMode(QProcess::SeparateChannels);
    other.start(SECOND_INSTANCE, QStringList{UInstanceFolder::extractionFolder()} + arguments);
}

// Notes the override cursor whenever the main thread logs a line that contains a text: the work of a check
// or an open logs as it goes, so this sees the cursor from inside it.
class CursorWatch
{
public:
    explicit CursorWatch(const QString& text)
    {
        s_text = text;
        s_seen = &m_seen;
        s_previous = qInstallMessageHandler(&CursorWatch::note);
    }
    ~CursorWatch()
    {
        qInstallMessageHandler(s_previous);
        s_seen = nullptr;
    }
    QList<int> seen() const { return m_seen; }

private:
    static void note(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_seen && QThread::currentThread() == qApp->thread() && message.contains(s_text))
            s_seen->append(overrideShape());
        if (s_previous)
            s_previous(type, context, message);
    }
    inline static QString s_text;
    inline static QList<int>* s_seen = nullptr;
    inline static QtMessageHandler s_previous = nullptr;
    QList<int> m_seen;
};

// A host probe that reports at once that nothing is known about the host, which makes a watchdog write.
class SilentHostProbe : public UHostProbe
{
public:
    int starts = 0;
    void start(const QString&) override
    {
        ++starts;
        emit outputReady(QString());
    }
    bool isRunning() const override { return false; }
};

// A transport that takes every write whole and keeps each one apart, as the sender handed it over: what
// the pieces were, before TCP joins or splits them.
class RecordingTransport : public IInterface
{
public:
    struct Write
    {
        QByteArray bytes;
        WaitType type;
    };
    QList<Write> writes;

    int writeData(const char* data, uint length, WaitType type, const char*, int) override
    {
        writes.append({QByteArray(data, int(length)), type});
        return int(length);
    }
    bool waitOnWrite(int) override { return true; }
};

// How the test's peer ends its part of a transfer.
enum class PeerEnd { Close, Stay, Cancel, NoPeer };

// What the user does in the main window while the receive box waits.
enum class DuringWait { GoOffline, OpenAnother, OpenRefused, SendToItself, ReceiveAgain };

} // namespace

Q_DECLARE_METATYPE(PeerEnd)
Q_DECLARE_METATYPE(DuringWait)
Q_DECLARE_METATYPE(UDialogs::Answer)

class TstTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};
    QList<UDialogs::Request> m_requests;
    QString m_openAnswer;
    bool m_questionAnswer = true;

    QString writeDesign(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    void open(MainWindow& window, const QString& path)
    {
        m_openAnswer = path;
        window.getOpenAction()->trigger();
    }

    QList<UDialogs::Request> requestsOf(UDialogs::Kind kind) const
    {
        QList<UDialogs::Request> found;
        for (const auto& request : m_requests)
            if (request.kind == kind)
                found << request;
        return found;
    }

    static QString designsFolder() { return QDir::homePath(); }
    static QString stored() { return designsFolder() + "/download.cpn"; }

    // The test's peer, once the receive waits: connects to the transfer port, sends the bytes and ends as
    // told (a cancel is pressed once all of them arrived, as a user would press it mid-transfer).
    void startPeer(QTcpSocket& peer, const QByteArray& bytes, PeerEnd end)
    {
        if (end == PeerEnd::NoPeer)
            return;
        // The peer as context: a test that ended before this ran leaves nothing to call.
        QTimer::singleShot(0, &peer, [&peer, bytes, end] {
            QVERIFY(TransferPeer::send(peer, bytes, Patience));
            if (end == PeerEnd::Close)
                peer.disconnectFromHost();
            if (end == PeerEnd::Cancel) {
                poll([size = bytes.size()] {
                    QMessageBox* box = receiveBox();
                    if (!box || QFileInfo(stored() + "t").size() < size)
                        return false;
                    pressCancel(box);
                    return true;
                });
            }
        });
    }

    // Answers the next real yes/no box with the Return key, as typed into it, and keeps its text.
    static std::shared_ptr<QStringList> pressReturnOnQuestion()
    {
        auto asked = std::make_shared<QStringList>();
        poll([asked] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || box->icon() != QMessageBox::Question)
                    continue;
                asked->append(box->text());
                box->activateWindow();
                if (!QTest::qWaitForWindowActive(box))
                    qWarning() << "the question did not become active";
                pressKey(box, Qt::Key_Return);
                return true;
            }
            return false;
        });
        return asked;
    }

    // Shows window and has the test's peer send bytes to its receive mode. The question is answered with yes
    // after a user's moment of waitMs, once whileAsked has taken what counted() gives then (-1 when nothing was
    // asked). A refused design gets its box and no question; a design taken is the one opened.
    void receiveAnswering(MainWindow& window, const QByteArray& bytes, bool refused, bool yes, int waitMs,
                          const std::function<int()>& counted, int& whileAsked)
    {
        whileAsked = -1;
        UDialogs::setHandler([&](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind != UDialogs::Kind::Question)
                return QVariant();
            QTest::qWait(waitMs);
            whileAsked = counted();
            return QVariant(yes);
        });
        window.setApplication(qApp);
        window.show();
        QTcpSocket peer;
        startPeer(peer, bytes, PeerEnd::Close);
        QCOMPARE(window.getFrame()->getInterface()->postCommand("system", "Receive..."), yes);
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), refused ? 0 : 1);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), refused ? 1 : 0);
        if (yes)
            QCOMPARE(window.getModel()->getPanelPath(), stored());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Transfers in tests stay on the loopback interface, on a port of their own.
        PFileProtocol::setListenAddress(QHostAddress::LocalHost);
    }

    void init()
    {
        m_requests.clear();
        m_questionAnswer = true;
        UDialogs::setHandler([this](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind == UDialogs::Kind::OpenFile)
                return QVariant(m_openAnswer);
            return r.kind == UDialogs::Kind::Question ? QVariant(m_questionAnswer) : QVariant();
        });
        PFileProtocol::setTransferPort(unusedLoopbackPort());
    }

    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
        ITcpServer::setIdleTimeout(0);
        IKvexEndpoint::setPortOverride(0);
        USettings::settingsFile()->remove("Transfer/MaxDesignBytes");
        PFileProtocol::setTemporaryFileOpener(nullptr);
        PFileProtocol::setTemporaryCreateHook(nullptr);
        IRestAPIClient::setPostHook(nullptr);
        QFile::remove(stored());
        QDir(stored()).removeRecursively();
        QFile::remove(stored() + "t");
        QDir(stored() + "t").removeRecursively();
        // A poll still waiting (its test failed before the poll's moment came) goes with its test.
        qDeleteAll(qApp->findChildren<QTimer*>(QStringLiteral("poll"), Qt::FindDirectChildrenOnly));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // --- the address dialog -------------------------------------------------------------------------------

    void octets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QList<int>>("fields"); // getField(0..4) and getField(-1)
        QTest::newRow("private") << "192.168.1.20" << QList<int>{192, 168, 1, 20, 255, 255};
        QTest::newRow("zero") << "0.0.0.0" << QList<int>{0, 0, 0, 0, 255, 255};
        QTest::newRow("loopback") << "127.0.0.1" << QList<int>{127, 0, 0, 1, 255, 255};
        QTest::newRow("none") << QString() << QList<int>{0, 0, 0, 0, 255, 255};
    }
    void octets()
    {
        QFETCH(QString, address);
        QFETCH(QList<int>, fields);
        IIPAddress ip;
        QVERIFY(ip.getHostAddress().isNull());
        ip.setHostAddress(QHostAddress(address));
        QCOMPARE(ip.getFieldCount(), 4);
        QCOMPARE((QList<int>{ip.getField(0), ip.getField(1), ip.getField(2), ip.getField(3), ip.getField(4),
                             ip.getField(-1)}),
                 fields);
    }

    void octetsAreReplacedOneByOne()
    {
        IIPAddress ip;
        ip.setHostAddress(QHostAddress("192.168.1.20"));
        ip.setField(3, 7);
        QCOMPARE(ip.getHostAddress(), QHostAddress("192.168.1.7"));
        ip.setField(0, 10);
        QCOMPARE(ip.getHostAddress().toString(), QString("10.168.1.7"));
        ip.setField(4, 99);
        ip.setField(-1, 99);
        QCOMPARE(ip.getHostAddress().toString(), QString("10.168.1.7"));
        IIPAddress fresh;
        fresh.setField(2, 5);
        QCOMPARE(fresh.getHostAddress().toString(), QString("0.0.5.0"));
    }

    void sendDialogForm()
    {
        DDownloadDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Send to Mobile Device"));
        // Not resizable, and never smaller than the form was drawn.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.minimumWidth() >= 400 && dialog.minimumHeight() >= 170);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        const QStringList instructions = {"1) Configure wireless network for PC and mobile device.",
                                          "2) Select Receive... from Setup menu on mobile device.",
                                          "3) Enter IP address shown on mobile device in fields below.",
                                          "4) Click OK."};
        for (int i = 0; i < 4; ++i) {
            auto* label = dialog.findChild<QLabel*>(QString("label_%1").arg(i + 1));
            QVERIFY(label);
            QCOMPARE(label->text(), instructions[i]);
        }
        auto* group = dialog.findChild<QGroupBox*>("groupBox");
        QVERIFY(group);
        QCOMPARE(group->title(), QString("Mobile Device IP Address"));
        for (int i = 0; i < 4; ++i) {
            QVERIFY(dialog.getField(i));
            QCOMPARE(dialog.getField(i)->minimum(), 0);
            QCOMPARE(dialog.getField(i)->maximum(), 255);
        }
        QVERIFY(!dialog.getField(4));
    }

    // Shown, every line of the dialog can be read whole, with the font this system gives it: no instruction
    // runs past its label or under the buttons, no field is too narrow for "255", and all of it lies inside
    // the dialog.
    void sendDialogShowsEveryLineWhole()
    {
        DDownloadDialog dialog(nullptr);
        dialog.setAddress(QHostAddress("255.255.255.255"));
        dialog.initialize();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect inside = dialog.rect();
        const auto placed = [&dialog](QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
        auto* buttonBox = dialog.findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(buttonBox);
        const QRect buttons = placed(buttonBox);
        QVERIFY(inside.contains(buttons));
        QList<QWidget*> parts;
        for (int i = 1; i <= 4; ++i)
            parts << dialog.findChild<QLabel*>(QString("label_%1").arg(i));
        parts << dialog.findChild<QGroupBox*>("groupBox");
        for (int i = 0; i < 4; ++i)
            parts << dialog.getField(i);
        for (QWidget* part : parts) {
            QVERIFY(part);
            const QString name = part->objectName();
            QVERIFY2(part->width() >= part->sizeHint().width(),
                     qPrintable(QString("%1 is %2 wide, its text needs %3")
                                    .arg(name)
                                    .arg(part->width())
                                    .arg(part->sizeHint().width())));
            QVERIFY2(part->height() >= part->minimumSizeHint().height(), qPrintable(name));
            QVERIFY2(inside.contains(placed(part)), qPrintable(name));
            QVERIFY2(!placed(part).intersects(buttons), qPrintable(name));
        }
        for (int i = 1; i <= 4; ++i) {
            auto* label = dialog.findChild<QLabel*>(QString("label_%1").arg(i));
            QVERIFY(label);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        }
    }

    void sendDialogSplitsAndBuildsTheAddress()
    {
        DDownloadDialog dialog(nullptr);
        dialog.setAddress(QHostAddress("192.168.0.1"));
        dialog.initialize();
        for (int i = 0; i < 4; ++i)
            QVERIFY(dialog.getField(i));
        QCOMPARE((QList<int>{dialog.getField(0)->value(), dialog.getField(1)->value(), dialog.getField(2)->value(),
                             dialog.getField(3)->value()}),
                 (QList<int>{192, 168, 0, 1}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget* focused = dialog.focusWidget();
        QVERIFY(focused == dialog.getField(0) || dialog.getField(0)->isAncestorOf(focused));
        // Tab walks the fields in order.
        for (const char* octet : {"10", "0", "0", "254"}) {
            typeInto(&dialog, octet);
            pressKey(&dialog, Qt::Key_Tab);
        }
        dialog.accept();
        QCOMPARE(dialog.getAddress(), QHostAddress("10.0.0.254"));
    }

    // --- sending --------------------------------------------------------------------------------------------

    // The whole road as a user takes it: open a design, press the tool bar's send button, type the
    // listener's address, OK. The listener gets the file's bytes exactly, then the connection closes.
    void sendFromTheWindow()
    {
        TransferListener listener;
        QVERIFY(listener.listen(PFileProtocol::transferPort()));
        const QByteArray bytes = design("Lobby", 20000);
        const QString path = writeDesign("Lobby.cpz", bytes);
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        open(window, path);
        QCOMPARE(window.getModel()->getPanelPath(), path);

        answerSendDialog({"127", "0", "0", "1"});
        auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
        QVERIFY(toolBar);
        QWidget* sendButton = toolBar->widgetForAction(window.getSendAction());
        QVERIFY(sendButton);
        QTest::mouseClick(sendButton, Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(listener.closedCount(), 1, Patience);
        QCOMPARE(listener.connectionCount(), 1);
        QCOMPARE(listener.received().size(), bytes.size());
        QCOMPARE(sha(listener.received()), sha(bytes)); // the archive itself, not its unpacked members
        QCOMPARE(window.getModel()->getMobileAddress(), QHostAddress("127.0.0.1"));
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);
    }

    void sendRefusedOrCancelled()
    {
        const QString path = writeDesign("Lobby.cpz", design("Lobby"));
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, path);
        MModel* model = window.getModel();

        // Cancel sends nothing and keeps the address.
        answerSendDialog({});
        QVERIFY(!model->downLoadPanel());
        QCOMPARE(model->getMobileAddress(), QHostAddress("192.168.0.1"));
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);

        // Nobody listens on the transfer port: the user is told which address refused.
        answerSendDialog({"127", "0", "0", "1"});
        QVERIFY(!model->downLoadPanel());
        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].title, QString("Connection"));
        QCOMPARE(warnings[0].text, QString("Could not connect to: 127.0.0.1"));
        QCOMPARE(model->getMobileAddress(), QHostAddress("127.0.0.1"));
    }

    // The file leaves in pieces of 4096 bytes (the last one shorter), each written at once; over TCP the
    // listener gets the same bytes, however the connection joined or split them.
    void sendPieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("pieces");
        QTest::newRow("empty") << 0 << QList<int>{};
        QTest::newRow("one byte") << 1 << QList<int>{1};
        QTest::newRow("a byte short of a piece") << 4095 << QList<int>{4095};
        QTest::newRow("one piece") << 4096 << QList<int>{4096};
        QTest::newRow("two pieces") << 8192 << QList<int>{4096, 4096};
        QTest::newRow("a piece and a bit") << 4097 << QList<int>{4096, 1};
        QList<int> many(73, 4096);
        many.append(300000 - 73 * 4096);
        QTest::newRow("many pieces") << 300000 << many;
    }
    void sendPieces()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, pieces);
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 31 + (i >> 8));
        const QString path = writeDesign("piece.bin", bytes);

        RecordingTransport recorder;
        PFileProtocol recorded;
        recorded.setInterface(&recorder);
        QVERIFY(recorded.send(path));
        QList<int> sizes;
        QByteArray joined;
        for (const auto& write : recorder.writes) {
            sizes << int(write.bytes.size());
            joined += write.bytes;
            QCOMPARE(write.type, SendImmediate);
        }
        QCOMPARE(sizes, pieces);
        QCOMPARE(sha(joined), sha(bytes));

        TransferListener listener;
        QVERIFY(listener.listen());
        ITcpClient client;
        QVERIFY(connectSender(client, listener.port()));
        PFileProtocol protocol;
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        QVERIFY(protocol.send(path));
        client.close();
        QTRY_COMPARE_WITH_TIMEOUT(listener.closedCount(), 1, Patience);
        QCOMPARE(sha(listener.received()), sha(bytes));
    }

    // The processor link probes a quiet connection with "SUB"; in a design's byte stream that would be
    // corruption, so the sender's link never probes.
    void senderNeverProbesTheLink()
    {
        TransferListener processor, receiver;
        QVERIFY(processor.listen() && receiver.listen());
        ITcpClient processorLink, senderLink;
        auto* processorProbe = new SilentHostProbe;
        auto* senderProbe = new SilentHostProbe;
        processorLink.setHostProbe(processorProbe);
        senderLink.setHostProbe(senderProbe);
        processorLink.setHostStatusInterval(40);
        senderLink.setHostStatusInterval(40);
        processorLink.setAddress(QHostAddress::LocalHost);
        processorLink.setPort(processor.port());
        QVERIFY(processorLink.open());
        QVERIFY(connectSender(senderLink, receiver.port()));
        // By the time the processor link has probed twice, the sender's link has been quiet as long.
        QTRY_VERIFY_WITH_TIMEOUT(processor.received().count("SUB\r") >= 2, Patience);
        QCOMPARE(senderProbe->starts, 0);
        QCOMPARE(receiver.received(), QByteArray());
        senderLink.close();
        processorLink.close();
    }

    void sendFailures()
    {
        PFileProtocol protocol;
        QVERIFY(!protocol.send(writeDesign("a.bin", "abc"))); // no transport
        ITcpClient client;
        protocol.setInterface(&client);
        QVERIFY(!protocol.send(m_dir.filePath("missing.cpz")));
        // A transport without a connection takes nothing: not a success.
        QVERIFY(!protocol.send(writeDesign("b.bin", "abc")));
    }

    // Abort in the progress dialog stops before the next piece; the send reports failure.
    void sendAborted()
    {
        const QByteArray bytes(200000, 'x');
        const QString path = writeDesign("big.bin", bytes);
        TransferListener listener;
        QVERIFY(listener.listen());
        listener.onArrival([](const QByteArray&) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(widget);
                if (!progress || !progress->isVisible())
                    continue;
                QCOMPARE(progress->labelText(), QString("Sending to Mobile Device..."));
                auto* abort = progress->findChild<QPushButton*>();
                QVERIFY(abort);
                QCOMPARE(abort->text(), QString("Abort"));
                QTest::mouseClick(abort, Qt::LeftButton);
            }
        });
        ITcpClient client;
        QVERIFY(connectSender(client, listener.port()));
        PFileProtocol protocol;
        protocol.setInterface(&client);
        QVERIFY(!protocol.send(path));
        client.close();
        QTRY_COMPARE_WITH_TIMEOUT(listener.closedCount(), 1, Patience);
        QVERIFY(listener.received().size() < bytes.size());
        QVERIFY(bytes.startsWith(listener.received()));
    }

    // --- receiving ------------------------------------------------------------------------------------------

    void receivedDesignIsOpened_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cap"); // the size cap in the settings file; 0 for none
        const QByteArray archived = design("Arrived", 9000);
        QTest::newRow("archive") << archived << 0;
        QTest::newRow("control-panel file") << panelFile("Arrived") << 0;
        QTest::newRow("archive of exactly the size cap") << archived << int(archived.size());
    }
    void receivedDesignIsOpened()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cap);
        if (cap > 0)
            USettings::settingsFile()->setValue("Transfer/MaxDesignBytes", cap);
        writeFile(stored(), "EARLIER");
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign("Lobby.cpz", design("Lobby")));
        MModel* model = window.getModel();
        QSignalSpy indicator(model, SIGNAL(changedStatusIndicator()));

        QList<QPointer<QQuickItem>> earlier;
        for (QQuickItem* item : model->getQmlView()->childItems())
            earlier.append(item);
        QVERIFY(!earlier.isEmpty());

        QTcpSocket peer;
        startPeer(peer, bytes, PeerEnd::Close);
        QVERIFY(window.getFrame()->getInterface()->postCommand("system", "Receive..."));
        // The earlier design's items went when it was closed, before the received one was built.
        for (const QPointer<QQuickItem>& item : std::as_const(earlier))
            QVERIFY(!item);

        QCOMPARE(sha(readAll(stored())), sha(bytes));
        QVERIFY(!QFile::exists(stored() + "t"));
        const auto questions = requestsOf(UDialogs::Kind::Question);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].text.contains("127.0.0.1"), qPrintable(questions[0].text));
        QVERIFY(questions[0].text.contains(QString::number(bytes.size())));
        QCOMPARE(questions[0].defaultAnswer, UDialogs::Answer::No);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);
        // The received design is open, on its first scene, online, and the window says so.
        QCOMPARE(model->getPanelPath(), stored());
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Arrived"));
        QVERIFY(model->getOnline());
        QVERIFY(window.getGoOnlineAction()->isChecked());
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - download.cpn"));
        QCOMPARE(indicator.count(), 1);
        QVERIFY(!receiveBox());
    }

    // A design that opening would refuse is refused when it arrives, before the user is asked, with the reason
    // in the box: the design received before stays stored, and the open design stays open as it was (online and
    // polled), its unpacked members untouched by the check, which leaves nothing of its own behind.
    void receivedDesignThatCannotBeOpened_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // a text the box holds besides "cannot be opened"
        const QByteArray project = projectFile("<ProjectInfo><Facility name=\"Broken\"/></ProjectInfo>\n<Nodes>\n</Nodes>");
        const QByteArray leftOpen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel><Scenes><Scene name=\"Broken\">"
                                    "<Panels><Panel name=\"Page 1\"><Controls>" + label("Broken") + "</Controls></Panel>"
                                    "</Panels></Scene>\n";
        const QByteArray doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE ControlPanel SYSTEM \"file:///etc/hostname\">\n";
        QByteArray tooDeep = panelFile("Broken");
        tooDeep.replace("</Controls>", QByteArray("<a>").repeated(60) + QByteArray("</a>").repeated(60) + "</Controls>");
        QByteArray many;
        for (int i = 0; i < 20001; ++i)
            many += "<Control name=\"\" type=\"Label\"/>";
        QByteArray crowded = panelFile("Broken");
        crowded.replace("</Controls>", many + "</Controls>");
        Member damaged = member("/Broken.cpf", panelFile("Broken"));
        damaged.stored[damaged.stored.size() / 2] = char(damaged.stored.at(damaged.stored.size() / 2) ^ 0x55);
        const auto packedWith = [&project](const QByteArray& panels) {
            return archive({member("/Broken.vlp", project), member("/Broken.cpf", panels)});
        };

        QTest::newRow("control-panel file left open") << packedWith(leftOpen) << "unexpected end of file";
        QTest::newRow("document type in the control-panel file")
            << packedWith(doctype + panelFile("Broken").mid(39)) << "declares a document type";
        QTest::newRow("control-panel file nested too deep") << packedWith(tooDeep) << "nested deeper than 64 levels";
        QTest::newRow("more controls than a design may hold") << packedWith(crowded) << "more than 20000 controls";
        QTest::newRow("project file nested too deep")
            << archive({member("/Broken.vlp", projectFile(QByteArray("<Nodes>").repeated(100))),
                        member("/Broken.cpf", panelFile("Broken"))})
            << "nested deeper than 64 levels";
        QTest::newRow("project file of an old version")
            << archive({member("/Broken.vlp", projectFile("<Nodes/>", "4.1")), member("/Broken.cpf", panelFile("Broken"))})
            << "(version: 4.1)";
        QTest::newRow("damaged member") << archive({member("/Broken.vlp", project), damaged}) << "is damaged";
        QTest::newRow("no control-panel file") << archive({member("/Broken.vlp", project)}) << "holds no control-panel file";
        QTest::newRow("bare control-panel file with a document type")
            << doctype + panelFile("Broken").mid(39) << "declares a document type";
    }
    void receivedDesignThatCannotBeOpened()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        writeFile(stored(), "EARLIER");
        const QString lobby = writeDesign("Lobby.cpz", design("Lobby"));
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, lobby);
        window.getGoOnlineAction()->trigger();
        MModel* model = window.getModel();
        QVERIFY(model->getOnline());
        const QString unpacked = UArchive::instance()->findFile(".cpf");
        QVERIFY(!unpacked.isEmpty());
        const QByteArray unpackedBytes = readAll(unpacked);
        const QDir dataFolder = QFileInfo(UArchive::instance()->getArchivePath()).dir();
        const QStringList beside = dataFolder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        QTcpSocket peer;
        startPeer(peer, bytes, PeerEnd::Close);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        const QString text = warnings[0].text;
        QVERIFY2(text.startsWith("Receive Mode Failure: The design of " + QString::number(bytes.size())
                                 + " bytes received from 127.0.0.1 cannot be opened; nothing was changed."),
                 qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 0);
        QCOMPARE(readAll(stored()), QByteArray("EARLIER"));
        QVERIFY(!QFileInfo::exists(stored() + "t"));

        QCOMPARE(model->getPanelPath(), lobby);
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - Lobby.cpz"));
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Lobby"));
        QVERIFY(model->getOnline());
        QVERIFY(window.getGoOnlineAction()->isChecked());
        QVERIFY(model->findChild<QTimer*>("polling")->isActive());
        QCOMPARE(UArchive::instance()->findFile(".cpf"), unpacked);
        QCOMPARE(readAll(unpacked), unpackedBytes);
        QCOMPARE(dataFolder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), beside);
        QVERIFY(!receiveBox());
    }

    // Should the open after a receive fail all the same (here the check's unpacking is spoilt while the user
    // is asked), nothing is open, and nothing goes online: Go Online stays unchecked and nothing is polled.
    void receivedDesignThatFailsToOpenStaysOffline()
    {
        m_questionAnswer = true;
        UDialogs::setHandler([this](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind == UDialogs::Kind::OpenFile)
                return QVariant(m_openAnswer);
            if (r.kind == UDialogs::Kind::Question) {
                writeFile(UArchive::instance()->findCheckedFile(".cpf"),
                          "<?xml version=\"1.0\"?>\n<ControlPanel><Scenes>\n");
            }
            return r.kind == UDialogs::Kind::Question ? QVariant(true) : QVariant();
        });
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign("Lobby.cpz", design("Lobby")));
        window.getGoOnlineAction()->trigger();
        MModel* model = window.getModel();
        QVERIFY(model->getOnline());

        QTcpSocket peer;
        startPeer(peer, design("Arrived"), PeerEnd::Close);
        QVERIFY(window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].text.contains("could not be read"), qPrintable(warnings[0].text));
        QCOMPARE(model->getPanelPath(), QString());
        QCOMPARE(window.windowTitle(), QString("Veltrane Remote admin - "));
        QVERIFY(!model->getOnline());
        QVERIFY(!window.getGoOnlineAction()->isChecked());
        QVERIFY(!model->getIsPollingEnabled());
        QVERIFY(!model->findChild<QTimer*>("polling")->isActive());
        QVERIFY(!receiveBox());
    }

    // The question names what the arriving design would replace: the open design by its file name (and when
    // that is the design received before, it says so), or plainly that nothing is open.
    void questionNamesWhatItReplaces_data()
    {
        QTest::addColumn<QString>("opened"); // "" none, else the file opened before the receive
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing open") << "" << "No design is open now. Open the design that arrived?";
        QTest::newRow("a design from a file") << "Lobby.cpz" << "Open it in place of the open design, Lobby.cpz?";
        QTest::newRow("the design received before")
            << "download.cpn" << "Open it in place of the open design, download.cpn, which was received before?";
    }
    void questionNamesWhatItReplaces()
    {
        QFETCH(QString, opened);
        QFETCH(QString, says);
        m_questionAnswer = false;
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        if (opened == "download.cpn") {
            writeFile(stored(), design("Earlier"));
            open(window, stored());
        } else if (!opened.isEmpty()) {
            open(window, writeDesign(opened, design("Lobby")));
        }
        QCOMPARE(MModel::getFileName(window.getModel()->getPanelPath(), true), opened);

        const QByteArray bytes = design("Arrived");
        QTcpSocket peer;
        startPeer(peer, bytes, PeerEnd::Close);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));
        const auto questions = requestsOf(UDialogs::Kind::Question);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].text,
                 QString("A control panel of %1 bytes arrived from 127.0.0.1.\n\n").arg(bytes.size()) + says);
    }

    // The check of a design that arrives reads its project file without seeding this computer's amplifier-proxy
    // address from it: a design the user then declines leaves those settings as they were.
    void declinedDesignLeavesTheProxySettings()
    {
        USettings::proxyStore()->remove("kvexIp");
        USettings::proxyStore()->remove("isKvexIpSet");
        m_questionAnswer = false;
        const QByteArray project = projectFile("<ProjectInfo><Facility name=\"Arrived\"/></ProjectInfo>\n"
                                               "<KVEXProxyIpOnPC value=\"10.0.0.5\"/>\n<Nodes>\n</Nodes>");
        const QByteArray bytes = archive({member("/Arrived.vlp", project), member("/Arrived.cpf", panelFile("Arrived"))});
        MainWindow window;
        window.setApplication(qApp);
        QTcpSocket peer;
        startPeer(peer, bytes, PeerEnd::Close);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 1);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);
        QVERIFY(!USettings::proxyStore()->contains("kvexIp"));
        QVERIFY(!USettings::proxyStore()->contains("isKvexIpSet"));
    }

    // The exit PIN is the open design's. A received design that is declined, or refused by its check, leaves it
    // as it was, whatever PIN it carries and wherever it carries it (its project file's ExitCode element, its
    // control-panel file's Project section, a bare control-panel file's, both files at once, an empty one):
    // the bridge the window reads it from answers the open design's PIN, and Exit... asks for that PIN or
    // quits as before the receive. Only Yes makes the received design's PIN (or none) the window's.
    void receivedDesignLeavesTheExitPin_data()
    {
        QTest::addColumn<QString>("kiosk"); // the open design's PIN ("" for none)
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("after"); // the window's PIN after the receive
        const QByteArray none;
        const QByteArray broken = "<Broken>";
        QTest::newRow("project file's PIN declined") << "" << designWithPins("Arrived", "1234", none) << false << false << "";
        QTest::newRow("project file's PIN refused after it")
            << "" << designWithPins("Arrived", "1234", none, broken) << true << false << "";
        QTest::newRow("project file's PIN declined, the kiosk's kept")
            << "0000" << designWithPins("Arrived", "1234", none) << false << false << "0000";
        QTest::newRow("empty project file's PIN declined, the kiosk's kept")
            << "0000" << designWithPins("Arrived", "", none) << false << false << "0000";
        QTest::newRow("project file's PIN refused, the kiosk's kept")
            << "0000" << designWithPins("Arrived", "1234", none, broken) << true << false << "0000";
        QTest::newRow("control-panel file's PIN declined")
            << "" << designWithPins("Arrived", none, "1234") << false << false << "";
        QTest::newRow("control-panel file's PIN refused, the kiosk's kept")
            << "0000" << designWithPins("Arrived", none, "1234", QByteArray(), true) << true << false << "0000";
        QTest::newRow("bare control-panel file's PIN declined")
            << "" << panelFileWithPin("Arrived", "1234") << false << false << "";
        QTest::newRow("PIN in both files declined, the kiosk's kept")
            << "0000" << designWithPins("Arrived", "1234", "5678") << false << false << "0000";
        QTest::newRow("no PIN declined, the kiosk's kept")
            << "0000" << designWithPins("Arrived", none, none) << false << false << "0000";
        QTest::newRow("project file's PIN taken") << "" << designWithPins("Arrived", "1234", none) << false << true << "1234";
        QTest::newRow("control-panel file's PIN taken")
            << "" << designWithPins("Arrived", none, "1234") << false << true << "1234";
        QTest::newRow("no PIN taken over the kiosk's") << "0000" << designWithPins("Arrived", none, none) << false << true << "";
    }
    void receivedDesignLeavesTheExitPin()
    {
        QFETCH(QString, kiosk);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QFETCH(bool, yes);
        QFETCH(QString, after);
        m_questionAnswer = yes;
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign("Kiosk.cpz", designWithPins("Kiosk", kiosk.isEmpty() ? QByteArray() : kiosk.toUtf8(),
                                                              QByteArray())));
        MModel* model = window.getModel();
        MQmlInterface* bridge = window.getFrame()->getInterface();
        QCOMPARE(model->getProject()->getExitPIN(), kiosk);
        QCOMPARE(bridge->getExitPIN(), kiosk);

        QTcpSocket peer;
        startPeer(peer, bytes, PeerEnd::Close);
        QCOMPARE(bridge->postCommand("system", "Receive..."), yes);
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), refused ? 0 : 1);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), refused ? 1 : 0);
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString(yes ? "Arrived" : "Kiosk"));
        QCOMPARE(model->getProject()->getExitPIN(), after);
        QCOMPARE(bridge->getExitPIN(), after);
        // Exit... asks for the PIN when there is one; without one it quits (a no-op while no event loop runs).
        QSignalSpy passcode(bridge, SIGNAL(showExitPasscodeDialog()));
        QVERIFY(model->systemSettings("Exit"));
        QCOMPARE(passcode.count(), after.isEmpty() ? 0 : 1);
    }

    // Until the user answers Yes, no amplifier a received design names is asked for anything: its check reads
    // the amplifier's address without starting the poll, so the amplifier line's post hook sees no request
    // while the question waits, after No or after a refusal (a listener could not tell: the check's tree goes
    // before a request would leave). After Yes the open design's amplifier is polled at once.
    void checkedAmplifierIsNotPolled_data()
    {
        QTest::addColumn<bool>("refused"); // the project file stops being read after its devices
        QTest::addColumn<bool>("yes");
        QTest::newRow("declined") << false << false;
        QTest::newRow("refused") << true << false;
        QTest::newRow("accepted") << false << true;
    }
    void checkedAmplifierIsNotPolled()
    {
        QFETCH(bool, refused);
        QFETCH(bool, yes);
        // The open design's amplifier line has no amplifier to reach on this port.
        IKvexEndpoint::setPortOverride(unusedLoopbackPort());
        QStringList posts;
        IRestAPIClient::setPostHook([&posts](const QString& host, const QJsonDocument&, IRestAPIClient::ReplyBody) {
            posts << host;
        });
        const QByteArray amplifier = "<Nodes>\n<Node className=\"Quorvan.Forgel.Nodes.Devices.QDX\" typeNumber=\"0\">"
                                     "<Property name=\"title\" value=\"KVEX330 (Stage)\"/><Property name=\"nodeID\" value=\"2\"/>"
                                     "<Property name=\"deviceType\" value=\"KVEX330\"/>"
                                     "<Property name=\"ipAddress\" value=\"127.0.0.1\"/></Node>\n</Nodes>";
        const QByteArray project = projectFile("<ProjectInfo><Facility name=\"Arrived\"/></ProjectInfo>\n" + amplifier
                                               + (refused ? "<Broken>" : ""));
        const QByteArray bytes = archive({member("/Arrived.vlp", project), member("/Arrived.cpf", panelFile("Arrived"))});
        MainWindow window;
        int whileAsked = -1;
        receiveAnswering(window, bytes, refused, yes, 0, [&posts] { return int(posts.size()); }, whileAsked);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(whileAsked, refused ? -1 : 0);
        if (yes) {
            QVERIFY2(posts.size() >= 2, qPrintable(posts.join(", ")));
            QCOMPARE(posts.first(), QString("127.0.0.1"));
            return;
        }
        QTest::qWait(200);
        QVERIFY2(posts.isEmpty(), qPrintable(posts.join(", ")));
    }

    // Until the user answers Yes, nothing of a received design reaches a device it names: its check reads the
    // project file without starting any link, so listeners where its processor, amplifier and loudspeaker array
    // are see nothing while the question waits, after No, or after a refusal of the design. (After Yes the
    // design is open, and its amplifier's line starts at once, as for any design opened.)
    void nothingOfAReceivedDesignReachesItsDevices_data()
    {
        QTest::addColumn<bool>("refused"); // the project file stops being read after its devices
        QTest::addColumn<bool>("yes");
        QTest::newRow("declined") << false << false;
        QTest::newRow("refused") << true << false;
        QTest::newRow("accepted") << false << true;
    }
    void nothingOfAReceivedDesignReachesItsDevices()
    {
        QFETCH(bool, refused);
        QFETCH(bool, yes);
        TransferListener processor;
        QVERIFY(processor.listen());
        TransferListener amplifier; // its stream and its polls both use the amplifier's port
        QVERIFY(amplifier.listen());
        IKvexEndpoint::setPortOverride(amplifier.port());
        QUdpSocket array;
        QVERIFY(array.bind(QHostAddress::LocalHost, 0));
        int datagrams = 0;
        connect(&array, &QUdpSocket::readyRead, &array, [&array, &datagrams] {
            while (array.hasPendingDatagrams()) {
                array.receiveDatagram();
                ++datagrams;
            }
        });
        const QByteArray devices = QStringLiteral(R"xml(<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0"><Property name="title" value="QDX-20 (Main)"/>
<Property name="nodeID" value="1"/><Property name="deviceType" value="QDX-20"/><Property name="ipAddress" value="127.0.0.1"/>
<Property name="serialPortNumber" value="%1"/><Property name="isMainQDX" value="True"/></Node>
<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0"><Property name="title" value="KVEX330"/>
<Property name="nodeID" value="2"/><Property name="deviceType" value="KVEX330"/><Property name="ipAddress" value="127.0.0.1"/></Node>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0"><Property name="title" value="VRA60 (Array)"/>
<Property name="nodeID" value="3"/><Property name="ipAddress" value="127.0.0.1"/><Property name="serialPortNumber" value="%2"/></Node>
</Nodes>)xml").arg(processor.port()).arg(array.localPort()).toUtf8();
        const QByteArray project =
            projectFile("<ProjectInfo><Facility name=\"Arrived\"/></ProjectInfo>\n" + devices + (refused ? "<Broken>" : ""));
        const QByteArray bytes = archive({member("/Arrived.vlp", project), member("/Arrived.cpf", panelFile("Arrived"))});

        const auto reached = [&] { return processor.connectionCount() + amplifier.connectionCount() + datagrams; };
        // The question waits a while, as a user takes a moment to answer it.
        MainWindow window;
        int whileAsked = -1;
        receiveAnswering(window, bytes, refused, yes, 500, reached, whileAsked);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(whileAsked, refused ? -1 : 0);
        if (yes) {
            QTRY_VERIFY_WITH_TIMEOUT(amplifier.connectionCount() > 0, Patience);
            return;
        }
        QTest::qWait(500);
        QCOMPARE(processor.connectionCount(), 0);
        QCOMPARE(amplifier.connectionCount(), 0);
        QCOMPARE(datagrams, 0);
    }

    // A received archive is unpacked once: the check's unpacking, kept while the user is asked (a start-up's
    // removal of leftovers meanwhile keeps it), becomes the open design's after Yes; after No it goes, and the
    // open design's members stay as they were. The window shows it is busy (the wait cursor) while the design
    // is checked and while it is opened, and not while the user is asked.
    void receivedArchiveIsUnpackedOnce_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("taken") << true;
        QTest::newRow("declined") << false;
    }
    void receivedArchiveIsUnpackedOnce()
    {
        QFETCH(bool, yes);
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign("Lobby.cpz", design("Lobby")));
        const QString lobbyPanel = UArchive::instance()->findFile(".cpf");
        const QByteArray lobbyBytes = readAll(lobbyPanel);
        QVERIFY(checkFolders().isEmpty());

        const QDateTime mark(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        int shapeAsked = -2;
        QStringList checking;
        bool marked = false;
        UDialogs::setHandler([&](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind != UDialogs::Kind::Question)
                return QVariant();
            shapeAsked = overrideShape();
            UInstanceFolder::removeLeftovers();
            checking = checkFolders();
            // The unpacked member is marked, so that the open shows whether it wrote the member again.
            if (checking.size() == 2) {
                QFile member(checking[0] + "/Arrived.cpf");
                marked = member.open(QIODevice::ReadWrite)
                         && member.setFileTime(mark, QFileDevice::FileModificationTime);
            }
            return QVariant(yes);
        });
        CursorWatch watch("XVLPHandler is destroyed."); // once the project file was read, by a check or an open
        QTcpSocket peer;
        startPeer(peer, design("Arrived"), PeerEnd::Close);
        QCOMPARE(window.getFrame()->getInterface()->postCommand("system", "Receive..."), yes);

        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 1);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);
        // The check's folder, and the lock beside it that keeps other instances away from it.
        QCOMPARE(checking.size(), 2);
        QCOMPARE(checking[1], checking[0] + ".lock");
        QVERIFY(marked);
        QCOMPARE(shapeAsked, -1);
        QCOMPARE(watch.seen(), QList<int>(yes ? 2 : 1, int(Qt::WaitCursor)));
        QCOMPARE(overrideShape(), -1);
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
        const QString panel = UArchive::instance()->findFile(".cpf");
        if (yes) {
            QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Arrived"));
            QCOMPARE(panel, UInstanceFolder::extractionFolder() + "/Arrived.cpf");
            QCOMPARE(QFileInfo(panel).lastModified().toUTC(), mark);
            QVERIFY(!QFileInfo::exists(lobbyPanel));
        } else {
            QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Lobby"));
            QCOMPARE(panel, lobbyPanel);
            QCOMPARE(readAll(panel), lobbyBytes);
        }
    }

    // Opening a design shows the wait cursor however the open ends, but not over a box that waits for the user;
    // once the open is over the cursor is the window's own again.
    void waitCursorWhileADesignOpens_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("warnings");
        Member damaged = member("/Broken.cpf", panelFile("Broken"));
        damaged.stored[damaged.stored.size() / 2] = char(damaged.stored.at(damaged.stored.size() / 2) ^ 0x55);
        QTest::newRow("opened") << design("Lobby") << 0;
        QTest::newRow("damaged archive") << archive({damaged}) << 1;
        QTest::newRow("unreadable control-panel file") << QByteArray("<?xml version=\"1.0\"?>\n<ControlPanel>") << 1;
        QTest::newRow("old project file")
            << archive({member("/Broken.vlp", projectFile("<Nodes/>", "4.1")), member("/Broken.cpf", panelFile("Broken"))})
            << 1;
    }
    void waitCursorWhileADesignOpens()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, warnings);
        QList<int> shapesAtBoxes;
        UDialogs::setHandler([&](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind == UDialogs::Kind::OpenFile)
                return QVariant(m_openAnswer);
            shapesAtBoxes << overrideShape();
            return QVariant();
        });
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        CursorWatch watch(""); // every line the open logs
        open(window, writeDesign("Design.cpz", bytes));
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), warnings);
        QVERIFY(!watch.seen().isEmpty());
        QVERIFY2(watch.seen().contains(int(Qt::WaitCursor)), qPrintable(QString::number(watch.seen().first())));
        for (int shape : std::as_const(shapesAtBoxes))
            QVERIFY(shape != int(Qt::WaitCursor));
        QCOMPARE(overrideShape(), -1);
    }

    // What a check left behind when the process ended during it goes at the next start, or at the next check;
    // a link named like one goes, never what it points to, and nothing else beside the extraction folder goes.
    void checkLeftoversGo_data()
    {
        QTest::addColumn<bool>("atStart"); // else at the next check
        QTest::newRow("at start") << true;
        QTest::newRow("at the next check") << false;
    }
    void checkLeftoversGo()
    {
        QFETCH(bool, atStart);
        const QString extraction = UInstanceFolder::extractionFolder();
        const QString stale = extraction + "-check-Ab12Cd";
        const QString link = extraction + "-check-Link99";
        const QString other = extraction + "-other";
        QTemporaryDir outside(VlrTest::testFolderTemplate());
        QVERIFY(outside.isValid());
        const auto plant = [&] {
            QFile::remove(link);
            QDir(stale).removeRecursively();
            QVERIFY(writeFile(stale + "/Stale.cpf", panelFile("Stale")));
            QVERIFY(writeFile(stale + "/images/logo.png", QByteArray(5000, 'x')));
            QVERIFY(writeFile(outside.filePath("keep.txt"), "KEEP"));
            QVERIFY(QFile::link(outside.path(), link));
            QVERIFY(writeFile(other + "/keep.txt", "KEEP"));
        };
        if (atStart)
            plant();
        MainWindow window;
        window.setApplication(qApp);
        if (!atStart) {
            plant();
            m_questionAnswer = false;
            QTcpSocket peer;
            startPeer(peer, design("Arrived"), PeerEnd::Close);
            QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));
            QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 1);
        }
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
        QCOMPARE(readAll(outside.filePath("keep.txt")), QByteArray("KEEP"));
        QCOMPARE(readAll(other + "/keep.txt"), QByteArray("KEEP"));
        QDir(other).removeRecursively();
    }

    // A check folder is its instance's own while that instance runs: another instance's start and its checks
    // leave it whole, lock and all. Once its instance has ended (killed while it asked its user), the folder is
    // a leftover and goes, with its lock, at the next start or check.
    void checksOfOtherInstances_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("atStart"); // else at this instance's next check
        QTest::newRow("running, at start") << true << true;
        QTest::newRow("running, at a check") << true << false;
        QTest::newRow("killed, at start") << false << true;
        QTest::newRow("killed, at a check") << false << false;
    }
    void checksOfOtherInstances()
    {
        QFETCH(bool, running);
        QFETCH(bool, atStart);
        // Started before the other instance's check when what counts is this instance's next check.
        std::unique_ptr<MainWindow> window;
        const auto start = [&window] {
            window = std::make_unique<MainWindow>();
            window->setApplication(qApp);
        };
        if (!atStart)
            start();
        QProcess other;
        startSecondInstance(other, {"check", writeDesign("Other.cpz", designWithPicture("Other"))});
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += other.readAllStandardOutput()).contains('\n'), 60000);
        QVERIFY2(out.startsWith("CHECKED "), out.constData());
        const QString folder = QString::fromLocal8Bit(out.mid(8).trimmed());
        const QMap<QString, QByteArray> files = filesIn(folder);
        QCOMPARE(files.keys(), (QStringList{"Other.cpf", "Other.vlp", "images/picture.png"}));
        if (!running) {
            other.kill();
            QVERIFY(other.waitForFinished(Patience));
        }
        QCOMPARE(checkFolders(), (QStringList{folder, folder + ".lock"}));

        if (atStart) {
            start();
        } else {
            m_questionAnswer = false;
            QTcpSocket peer;
            startPeer(peer, design("Arrived"), PeerEnd::Close);
            QVERIFY(!window->getFrame()->getInterface()->postCommand("system", "Receive..."));
            QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 1);
        }
        if (running) {
            QCOMPARE(checkFolders(), (QStringList{folder, folder + ".lock"}));
            QCOMPARE(filesIn(folder).keys(), files.keys());
            QCOMPARE(filesIn(folder), files);
            other.kill();
            QVERIFY(other.waitForFinished(Patience));
            // Ended now: the next start takes what it left.
            UInstanceFolder::removeLeftovers();
        }
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
    }

    // A data folder moved elsewhere and reached through a link (the folder below it is not): designs unpack there,
    // open, are opened over and received, and the program's own folders are removed there.
    void aDataFolderReachedThroughALink()
    {
        QTemporaryDir moved(VlrTest::testFolderTemplate());
        QVERIFY(moved.isValid());
        const QString share = VlrTest::homeFolder() + "/linked-share";
        QVERIFY(QDir().mkpath(share));
        const QString data = share + "/" + QCoreApplication::applicationName();
        QVERIFY(QFile::link(moved.path(), data));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(share));
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", dataHome);
            // Lets go of the folder below the link.
            UInstanceFolder::extractionFolder();
            QFile::remove(data);
        });
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), data);
        QCOMPARE(UInstanceFolder::extractionFolder(), data + "/Archive");

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign("Linked.cpz", designWithPicture("Linked")));
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Linked"));
        QCOMPARE(filesIn(moved.filePath("Archive")).keys(),
                 (QStringList{"Linked.cpf", "Linked.vlp", "images/picture.png"}));
        open(window, writeDesign("Over.cpz", design("Over")));
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Over"));
        QCOMPARE(filesIn(moved.filePath("Archive")).keys(), (QStringList{"Over.cpf", "Over.vlp"}));

        int whileAsked = -1;
        m_requests.clear();
        receiveAnswering(window, designWithPicture("Arrived"), false, true, 0, [] { return 0; }, whileAsked);
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Arrived"));
        QCOMPARE(filesIn(moved.filePath("Archive")).keys(),
                 (QStringList{"Arrived.cpf", "Arrived.vlp", "images/picture.png"}));
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
        m_requests.clear();
        receiveAnswering(window, design("Declined"), false, false, 0, [] { return 0; }, whileAsked);
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Arrived"));
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));

        // What an ended check left there goes.
        QVERIFY(writeFile(data + "/Archive-check-Ended1/Ended.cpf", panelFile("Ended")));
        UInstanceFolder::removeLeftovers();
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
        QCOMPARE(filesIn(moved.filePath("Archive")).keys(),
                 (QStringList{"Arrived.cpf", "Arrived.vlp", "images/picture.png"}));
    }

    // Another instance started while this one asks its user about a received design leaves the check's
    // folder whole; Yes then opens the design with every member the check unpacked, its picture included.
    void aStartWhileAskedLeavesTheCheckWhole()
    {
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, writeDesign("Lobby.cpz", design("Lobby")));
        QStringList asked;
        QStringList askedAfter;
        QMap<QString, QByteArray> before;
        QMap<QString, QByteArray> after;
        QByteArray started;
        UDialogs::setHandler([&](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind != UDialogs::Kind::Question)
                return QVariant();
            asked = checkFolders();
            if (!asked.isEmpty())
                before = filesIn(asked.first());
            QProcess other;
            startSecondInstance(other, {"start"});
            if (other.waitForFinished(60000))
                started = other.readAllStandardOutput();
            askedAfter = checkFolders();
            if (!asked.isEmpty())
                after = filesIn(asked.first());
            return QVariant(true);
        });
        QTcpSocket peer;
        startPeer(peer, designWithPicture("Arrived"), PeerEnd::Close);
        QVERIFY(window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        QVERIFY2(started.contains("STARTED"), started.constData());
        // The check's folder and its lock, before and after the other instance's start.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(askedAfter, asked);
        QCOMPARE(before.keys(), (QStringList{"Arrived.cpf", "Arrived.vlp", "images/picture.png"}));
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after, before);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);
        QCOMPARE(window.getModel()->getInterfaceProperty("sceneTitle").toString(), QString("Arrived"));
        QCOMPARE(filesIn(UInstanceFolder::extractionFolder()), before);
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
    }

    // Yes opens only the bytes the user was asked about. When the received file changed or went while the user
    // was asked (another instance's receive made its own file there, or wrote over it), a box says so and nothing
    // changes: the design stored before stays, the open design stays open and online, and the file found there
    // is left to whoever made it, also after No. A file that changed or went while it arrived is not checked:
    // the same box says so at once, and nobody is asked about it.
    void yesAfterTheReceivedFileChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("whileAsked"); // else once the bytes are in and before the sender closes
        QTest::addColumn<bool>("yes");
        QTest::newRow("another receive made its own file, Yes") << "made anew" << true << true;
        QTest::newRow("another receive made its own file, No") << "made anew" << true << false;
        QTest::newRow("another receive made its own file of the same bytes, Yes") << "made anew, same bytes" << true
                                                                                   << true;
        QTest::newRow("another receive made its own file of the same bytes, No") << "made anew, same bytes" << true
                                                                                  << false;
        QTest::newRow("written over, Yes") << "written over" << true << true;
        QTest::newRow("written over, No") << "written over" << true << false;
        QTest::newRow("removed, Yes") << "removed" << true << true;
        QTest::newRow("another receive made its own file while it arrived") << "made anew" << false << true;
        QTest::newRow("removed while it arrived") << "removed" << false << true;
    }
    void yesAfterTheReceivedFileChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, whileAsked);
        QFETCH(bool, yes);
        writeFile(stored(), "EARLIER");
        const QByteArray bytes = design("Arrived");
        // Another instance may receive the very bytes this one did: its file is its own all the same.
        const QByteArray other = change.endsWith("same bytes") ? bytes : design("Other");
        // As another instance's receive does: it removes what stands at the name and makes a file of its own.
        const auto changeIt = [&] {
            if (change != "written over")
                QFile::remove(stored() + "t");
            if (change != "removed")
                writeFile(stored() + "t", other);
        };
        UDialogs::setHandler([&](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind == UDialogs::Kind::OpenFile)
                return QVariant(m_openAnswer);
            if (r.kind != UDialogs::Kind::Question)
                return QVariant();
            if (whileAsked)
                changeIt();
            return QVariant(yes);
        });
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        const QString lobby = writeDesign("Lobby.cpz", design("Lobby"));
        open(window, lobby);
        window.getGoOnlineAction()->trigger();
        MModel* model = window.getModel();
        QVERIFY(model->getOnline());

        QTcpSocket peer;
        if (whileAsked) {
            startPeer(peer, bytes, PeerEnd::Close);
        } else {
            QTimer::singleShot(0, &peer, [&] {
                QVERIFY(TransferPeer::send(peer, bytes, Patience));
                poll([&] {
                    if (QFileInfo(stored() + "t").size() < bytes.size())
                        return false;
                    changeIt();
                    peer.disconnectFromHost();
                    return true;
                });
            });
        }
        const bool received = window.getFrame()->getInterface()->postCommand("system", "Receive...");

        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), whileAsked ? 1 : 0);
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Lobby"));
        QCOMPARE(model->getPanelPath(), lobby);
        QVERIFY(!received);
        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), yes ? 1 : 0);
        if (yes) {
            QCOMPARE(warnings[0].text, QString("Receive Mode Failure: The design of %1 bytes received from 127.0.0.1 "
                                               "changed or went from %2 since it arrived (another window of this "
                                               "program may have received a design into the same file); nothing was "
                                               "changed.").arg(bytes.size()).arg(stored() + "t"));
        }
        QCOMPARE(readAll(stored()), QByteArray("EARLIER"));
        // The file found at the temporary name is left to whoever made it.
        QCOMPARE(QFileInfo::exists(stored() + "t"), change != "removed");
        if (change != "removed")
            QCOMPARE(sha(readAll(stored() + "t")), sha(other));
        QVERIFY(model->getOnline());
        QVERIFY(model->findChild<QTimer*>("polling")->isActive());
        QVERIFY2(checkFolders().isEmpty(), qPrintable(checkFolders().join(", ")));
        QVERIFY(!receiveBox());
    }

    // A receive that gives up lets go of the sender then and there: by the time its failure box is up, the
    // sender's connection is closed, not once the user has pressed OK.
    void giveUpLetsGoOfTheSender_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("warning");
        QTest::newRow("connected and silent") << QByteArray() << "Nothing arrived for 0.4 seconds.";
        QTest::newRow("silent after a part") << design("Arrived").left(100) << "Nothing arrived for 0.4 seconds.";
        QTest::newRow("too large") << QByteArray(5000, 'x') << "The design is larger than 4000 bytes.";
    }
    void giveUpLetsGoOfTheSender()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, warning);
        ITcpServer::setIdleTimeout(400);
        USettings::settingsFile()->setValue("Transfer/MaxDesignBytes", 4000);
        QTcpSocket peer;
        bool closedWhileShown = false;
        UDialogs::setHandler([this, &peer, &closedWhileShown](const UDialogs::Request& r) {
            m_requests.append(r);
            if (r.kind == UDialogs::Kind::Warning)
                closedWhileShown = QTest::qWaitFor([&peer] { return peer.state() == QAbstractSocket::UnconnectedState; },
                                                   5000);
            return QVariant();
        });
        MainWindow window;
        window.setApplication(qApp);
        startPeer(peer, bytes, PeerEnd::Stay);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].text, "Receive Mode Failure: " + warning);
        QVERIFY2(closedWhileShown, "the sender was still connected while the failure box waited");
    }

    // Every box of a receive that failed has the title of the receive's other boxes (the wait and the
    // question), whichever way it failed, and leaves what was stored as it was.
    void receiveFailureBoxTitle_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PeerEnd>("end");
        QTest::addColumn<QString>("says");
        QTest::newRow("too large") << QByteArray(5000, 'x') << PeerEnd::Stay << "The design is larger than 4000 bytes.";
        QTest::newRow("idle") << design("Arrived").left(100) << PeerEnd::Stay << "Nothing arrived for 0.4 seconds.";
        QTest::newRow("not a complete design") << QByteArray(3000, '\x7f') << PeerEnd::Close
                                               << "are not a complete control-panel design.";
        QTest::newRow("cannot be opened")
            << archive({member("/Old.vlp", projectFile("<Nodes/>", "4.1")), member("/Old.cpf", panelFile("Old"))})
            << PeerEnd::Close << "cannot be opened; nothing was changed.";
        QTest::newRow("store failure") << design("Arrived") << PeerEnd::Close
                                       << "The received design could not be stored as " + stored() + ".";
    }
    void receiveFailureBoxTitle()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(PeerEnd, end);
        QFETCH(QString, says);
        ITcpServer::setIdleTimeout(400);
        USettings::settingsFile()->setValue("Transfer/MaxDesignBytes", 4000);
        const bool storeFails = QByteArray(QTest::currentDataTag()) == "store failure";
        if (storeFails) {
            // The stored design's name is taken by a folder that holds a file: the design cannot replace it.
            USettings::settingsFile()->remove("Transfer/MaxDesignBytes");
            QVERIFY(QDir().mkpath(stored()));
            writeFile(stored() + "/kept", "KEPT");
        } else {
            writeFile(stored(), "EARLIER");
        }
        MainWindow window;
        window.setApplication(qApp);
        QTcpSocket peer;
        startPeer(peer, bytes, end);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].text.startsWith("Receive Mode Failure: ") && warnings[0].text.contains(says),
                 qPrintable(warnings[0].text));
        QCOMPARE(warnings[0].title, QString("Receive Control Panel..."));
        if (storeFails)
            QCOMPARE(readAll(stored() + "/kept"), QByteArray("KEPT"));
        else
            QCOMPARE(readAll(stored()), QByteArray("EARLIER"));
        QVERIFY(!QFileInfo::exists(stored() + "t"));
    }

    // Every receive that goes wrong keeps the design received before and opens nothing.
    void hostileReceives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PeerEnd>("end");
        QTest::addColumn<QString>("warning"); // "" for none
        const QByteArray whole = design("Arrived", 9000);
        QTest::newRow("cut archive") << whole.left(whole.size() / 2) << PeerEnd::Close << "not a complete";
        QTest::newRow("cut control-panel file") << panelFile("Arrived").left(150) << PeerEnd::Close << "not a complete";
        QTest::newRow("garbage") << QByteArray(3000, '\x7f') << PeerEnd::Close << "not a complete";
        QTest::newRow("XML of something else") << QByteArray("<x/>") << PeerEnd::Close << "not a complete";
        QTest::newRow("nothing") << QByteArray() << PeerEnd::Close << "";
        QTest::newRow("cancelled") << whole.left(5000) << PeerEnd::Cancel << "";
        QTest::newRow("idle") << whole.left(5000) << PeerEnd::Stay << "Nothing arrived";
        QTest::newRow("oversized") << whole << PeerEnd::Stay << "larger than 4000 bytes";
        QTest::newRow("one byte over the size cap")
            << whole << PeerEnd::Close << QString("larger than %1 bytes").arg(whole.size() - 1);
        QTest::newRow("declined") << whole << PeerEnd::Close << "";
        QTest::newRow("refused") << QByteArray() << PeerEnd::NoPeer << "";
        QTest::newRow("failed temporary write") << whole << PeerEnd::Close << "Writing";
        QTest::newRow("temporary file not openable") << QByteArray() << PeerEnd::NoPeer << "Cannot open file at `";
    }
    void hostileReceives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(PeerEnd, end);
        QFETCH(QString, warning);
        const QString tag = QTest::currentDataTag();
        writeFile(stored(), "EARLIER");
        if (tag == "oversized")
            USettings::settingsFile()->setValue("Transfer/MaxDesignBytes", 4000);
        if (tag == "one byte over the size cap")
            USettings::settingsFile()->setValue("Transfer/MaxDesignBytes", bytes.size() - 1);
        if (tag == "idle")
            ITcpServer::setIdleTimeout(400);
        if (tag == "declined")
            m_questionAnswer = false;
        if (tag == "failed temporary write") {
            // A disk that is full: the temporary file opens, and every write to it fails.
            PFileProtocol::setTemporaryFileOpener([](QFile* file) {
                file->setFileName("/dev/full");
                return file->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            });
        }
        if (tag == "temporary file not openable")
            QVERIFY(QDir().mkpath(stored() + "t"));
        TransferListener occupant; // holds the transfer port, so receive mode cannot listen
        if (tag == "refused")
            QVERIFY(occupant.listen(PFileProtocol::transferPort()));

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        const QString earlierDesign = writeDesign("Lobby.cpz", design("Lobby"));
        open(window, earlierDesign);
        window.getGoOnlineAction()->trigger();
        MModel* model = window.getModel();
        QVERIFY(model->getOnline());
        QSignalSpy indicator(model, SIGNAL(changedStatusIndicator()));

        QTcpSocket peer;
        startPeer(peer, bytes, end);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        QCOMPARE(readAll(stored()), QByteArray("EARLIER"));
        if (tag != "temporary file not openable")
            QVERIFY2(!QFileInfo::exists(stored() + "t") && !QFileInfo(stored() + "t").isSymLink(), "temporary file left");
        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        if (warning.isEmpty()) {
            QCOMPARE(warnings.size(), 0);
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings[0].text.startsWith("Receive Mode Failure: "), qPrintable(warnings[0].text));
            QVERIFY2(warnings[0].text.contains(warning), qPrintable(warnings[0].text));
            QCOMPARE(warnings[0].title, QString("Receive Control Panel..."));
        }
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), tag == "declined" ? 1 : 0);
        // Nothing was opened; the design that was online polls again.
        QCOMPARE(model->getPanelPath(), earlierDesign);
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Lobby"));
        QVERIFY(model->getOnline());
        QVERIFY(model->getIsPollingEnabled());
        QCOMPARE(indicator.count(), 1);
        QVERIFY(!receiveBox());
    }

    // A second sender while the first one is connected is turned away.
    void secondPeerRefused()
    {
        ITcpServer server;
        server.setListenAddress(QHostAddress::LocalHost);
        server.setPort(0);
        QVERIFY(server.open());
        QCOMPARE(server.getInterfaceName(), QString("TcpServer Interface"));
        const quint16 port = server.serverPort();
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(first.waitForConnected(Patience));
        QTRY_VERIFY_WITH_TIMEOUT(!server.isListening(), Patience);
        QCOMPARE(server.getPeerAddress(), QHostAddress("127.0.0.1"));
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!second.waitForConnected(Patience));
        QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);
        QVERIFY(server.close());
    }

    // A link planted at the temporary name or at the stored design's name, pointing out of the designs
    // folder, is never written through: its target keeps its bytes (or stays absent) whatever the receive
    // does, and a design that is taken replaces the link itself.
    void plantedLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dangling"); // the link points where nothing is
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PeerEnd>("end");
        QTest::addColumn<bool>("taken");
        const QByteArray whole = design("Arrived", 9000);
        for (const char* name : {"download.cpnt", "download.cpn"}) {
            for (const bool dangling : {false, true}) {
                const char* target = dangling ? "to nothing" : "to a file";
                QTest::addRow("%s %s, cancelled", name, target) << name << dangling << whole.left(5000) << PeerEnd::Cancel << false;
                QTest::addRow("%s %s, garbage", name, target) << name << dangling << QByteArray(3000, '\x7f') << PeerEnd::Close << false;
                QTest::addRow("%s %s, a design", name, target) << name << dangling << whole << PeerEnd::Close << true;
            }
        }
    }
    void plantedLinks()
    {
        QFETCH(QString, name);
        QFETCH(bool, dangling);
        QFETCH(QByteArray, bytes);
        QFETCH(PeerEnd, end);
        QFETCH(bool, taken);
        const QString target = m_dir.filePath("outside.cpn");
        QFile::remove(target);
        if (!dangling)
            QVERIFY(writeFile(target, "OUTSIDE"));
        QVERIFY(QFile::link(target, designsFolder() + "/" + name));

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QTcpSocket peer;
        startPeer(peer, bytes, end);
        QCOMPARE(window.getFrame()->getInterface()->postCommand("system", "Receive..."), taken);

        if (dangling)
            QVERIFY2(!QFileInfo::exists(target), "a file was made through the link");
        else
            QCOMPARE(readAll(target), QByteArray("OUTSIDE"));
        const QFileInfo temporary(stored() + "t");
        QVERIFY2(!temporary.exists() && !temporary.isSymLink(), "temporary file left");
        const QFileInfo kept(stored());
        if (taken) {
            QVERIFY(!kept.isSymLink());
            QCOMPARE(sha(readAll(stored())), sha(bytes));
        } else if (name == "download.cpn") {
            QVERIFY(kept.isSymLink());
            QCOMPARE(kept.symLinkTarget(), target);
        }
        QFile::remove(target);
    }

    // A link that appears at the temporary name after the stale entry went and before the file is made (as
    // another program could plant it) is refused, not written through: the receive stops and says why, and
    // what the link points at keeps its bytes (or stays absent).
    void linkPlantedBeforeTheCreate_data()
    {
        QTest::addColumn<bool>("dangling"); // the link points where nothing is
        QTest::newRow("to a file") << false;
        QTest::newRow("to nothing") << true;
    }
    void linkPlantedBeforeTheCreate()
    {
        QFETCH(bool, dangling);
        const QString target = m_dir.filePath("outside.cpn");
        QFile::remove(target);
        if (!dangling)
            QVERIFY(writeFile(target, "OUTSIDE"));
        QVERIFY(writeFile(stored(), "EARLIER"));
        QVERIFY(writeFile(stored() + "t", "STALE"));
        QTcpSocket peer;
        QStringList planted;
        bool staleGone = false;
        PFileProtocol::setTemporaryCreateHook([&](const QString& path) {
            const QFileInfo before(path);
            staleGone = !before.exists() && !before.isSymLink();
            if (QFile::link(target, path))
                planted << path;
            // A sender is already there, so a receive that went on through the link would end by itself.
            if (TransferPeer::send(peer, QByteArray(3000, '\x7f'), Patience))
                peer.disconnectFromHost();
        });

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));

        QCOMPARE(planted, QStringList{stored() + "t"});
        QVERIFY(staleGone);
        if (dangling)
            QVERIFY2(!QFileInfo::exists(target), "a file was made through the link");
        else
            QCOMPARE(readAll(target), QByteArray("OUTSIDE"));
        QCOMPARE(readAll(stored()), QByteArray("EARLIER"));
        const auto warnings = requestsOf(UDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].text.startsWith("Receive Mode Failure: Cannot open file at `" + designsFolder() + "`"),
                 qPrintable(warnings[0].text));
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 0);
        QVERIFY(!receiveBox());
        QFile::remove(target);
    }

    // A file is taken as a design only when it is one: an archive whose table fits, or a control-panel
    // file, whose root element holds the scenes (under whatever name).
    void designContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        const QByteArray archived = design("Arrived", 9000);
        QTest::newRow("archive") << archived << true;
        QTest::newRow("cut archive") << archived.left(archived.size() / 2) << false;
        QTest::newRow("control-panel file") << panelFile("Arrived") << true;
        QTest::newRow("control-panel file under another root name")
            << QByteArray("<Design><Scenes><Scene name=\"A\"/></Scenes></Design>") << true;
        QTest::newRow("cut control-panel file") << panelFile("Arrived").left(150) << false;
        QTest::newRow("control-panel file cut inside its scenes")
            << panelFile("Arrived").left(panelFile("Arrived").indexOf("<Controls>")) << false;
        QTest::newRow("an empty element") << QByteArray("<x/>") << false;
        QTest::newRow("an empty root with a declaration") << QByteArray("<?xml version=\"1.0\"?>\n<ControlPanel/>\n") << false;
        QTest::newRow("a control template")
            << QByteArray("<VLD><Parameters/><Controls><Control name=\"A\" type=\"Label\"/></Controls></VLD>") << false;
        QTest::newRow("scenes as the root") << QByteArray("<Scenes><Scene name=\"A\"/></Scenes>") << false;
        QTest::newRow("scenes below another section") << QByteArray("<x><Canvas><Scenes/></Canvas></x>") << false;
        QTest::newRow("garbage") << QByteArray(3000, '\x7f') << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void designContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        QCOMPARE(PFileProtocol::isDesignContent(writeDesign("arrived.bin", bytes)), taken);
    }

    // Return answers a question with its default, whichever that is.
    void questionReturnAnswersTheDefault_data()
    {
        QTest::addColumn<UDialogs::Answer>("defaultAnswer");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes by default") << UDialogs::Answer::Yes << true;
        QTest::newRow("no by default") << UDialogs::Answer::No << false;
    }
    void questionReturnAnswersTheDefault()
    {
        QFETCH(UDialogs::Answer, defaultAnswer);
        QFETCH(bool, answer);
        UDialogs::clearHandler(); // the real message box
        const auto asked = pressReturnOnQuestion();
        QCOMPARE(UDialogs::question(nullptr, "Question", "Go on?", defaultAnswer), answer);
        QCOMPARE(*asked, QStringList{"Go on?"});
    }

    // A design's button that posts "Receive..." puts the application into receive mode as the system command
    // does; the design that arrives replaces the one whose button was pressed.
    void sceneButtonReceives()
    {
        const QByteArray bytes = design("Arrived");
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window.getFrame()));
        open(window, writeDesign("Receiver.cpz", receiverDesign()));
        MModel* model = window.getModel();
        CControl* control = model->getScenes()->findControl(2u);
        QVERIFY(control);
        WWidget* widget = control->findWidget(QStringLiteral("cmdbutton"));
        auto* button = widget ? qobject_cast<QQuickItem*>(widget->getWidget()) : nullptr;
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), Patience);

        // The peer sends once the receive box waits for it.
        QTcpSocket peer;
        poll([&peer, bytes] {
            if (!receiveBox())
                return false;
            if (TransferPeer::send(peer, bytes, Patience))
                peer.disconnectFromHost();
            return true;
        });
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window.getFrame(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());

        QTRY_COMPARE_WITH_TIMEOUT(model->getPanelPath(), stored(), Patience);
        QCOMPARE(sha(readAll(stored())), sha(bytes));
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), QString("Arrived"));
        QCOMPARE(requestsOf(UDialogs::Kind::Question).size(), 1);
        QCOMPARE(requestsOf(UDialogs::Kind::Warning).size(), 0);
        QVERIFY(!receiveBox());
    }

    // The program keeps running while the receive box waits: the user can take the design offline, open another
    // one (or one that is refused), send the open design to this same installation, or choose "Receive..." again.
    // However the wait then ends, the window shows one whole design (or the empty scene of a refused file) and
    // polls only what is online.
    void roadsDuringTheWait_data()
    {
        QTest::addColumn<DuringWait>("action");
        QTest::addColumn<PeerEnd>("end"); // Close: a peer sends "Arrived"; Cancel: the box's Cancel; NoPeer: none
        QTest::addColumn<bool>("taken"); // the answer to the confirmation
        QTest::addColumn<QString>("panel"); // the open design's file name afterwards ("" the stored one, "-" none)
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("online");
        QTest::newRow("offline, cancelled") << DuringWait::GoOffline << PeerEnd::Cancel << true << "Lobby.cpz" << "Lobby" << false;
        QTest::newRow("another design, cancelled") << DuringWait::OpenAnother << PeerEnd::Cancel << true << "Other.cpz" << "Other" << false;
        QTest::newRow("another design, then a design arrives") << DuringWait::OpenAnother << PeerEnd::Close << true << "" << "Arrived" << true;
        QTest::newRow("refused file, cancelled") << DuringWait::OpenRefused << PeerEnd::Cancel << true << "-" << "" << false;
        QTest::newRow("refused file, then a design arrives") << DuringWait::OpenRefused << PeerEnd::Close << true << "" << "Arrived" << true;
        QTest::newRow("sent to itself, taken") << DuringWait::SendToItself << PeerEnd::NoPeer << true << "" << "Lobby" << true;
        QTest::newRow("sent to itself, declined") << DuringWait::SendToItself << PeerEnd::NoPeer << false << "Lobby.cpz" << "Lobby" << false;
        QTest::newRow("receive chosen again, then a design arrives") << DuringWait::ReceiveAgain << PeerEnd::Close << true << "" << "Arrived" << true;
    }
    void roadsDuringTheWait()
    {
        QFETCH(DuringWait, action);
        QFETCH(PeerEnd, end);
        QFETCH(bool, taken);
        QFETCH(QString, panel);
        QFETCH(QString, scene);
        QFETCH(bool, online);
        m_questionAnswer = taken;
        const QString lobby = writeDesign("Lobby.cpz", design("Lobby"));
        const QString other = writeDesign("Other.cpz", design("Other"));
        const QString refused = writeDesign("Refused.cpz", QByteArray(3000, '\x7f'));
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, lobby);
        window.getGoOnlineAction()->trigger();
        MModel* model = window.getModel();
        QVERIFY(model->getOnline());

        QTcpSocket peer;
        bool acted = false;
        bool receivedAgain = true;
        poll([&] {
            if (!receiveBox())
                return false;
            acted = true;
            switch (action) {
            case DuringWait::GoOffline:
                window.getGoOnlineAction()->trigger();
                break;
            case DuringWait::OpenAnother:
                open(window, other);
                break;
            case DuringWait::OpenRefused:
                open(window, refused);
                break;
            case DuringWait::SendToItself:
                answerSendDialog({"127", "0", "0", "1"});
                window.getSendAction()->trigger();
                break;
            case DuringWait::ReceiveAgain:
                receivedAgain = window.getFrame()->getInterface()->postCommand("system", "Receive...");
                break;
            }
            if (end == PeerEnd::Cancel) {
                pressCancel(receiveBox());
            } else if (end == PeerEnd::Close) {
                if (TransferPeer::send(peer, design("Arrived"), Patience))
                    peer.disconnectFromHost();
            }
            return true;
        });
        const bool received = window.getFrame()->getInterface()->postCommand("system", "Receive...");

        QVERIFY(acted);
        QCOMPARE(received, panel.isEmpty());
        const QString named = panel.isEmpty() ? QString("download.cpn") : panel == "-" ? QString() : panel;
        QCOMPARE(model->getPanelPath(), panel.isEmpty() ? stored() : named.isEmpty() ? QString() : m_dir.filePath(panel));
        QCOMPARE(window.windowTitle(), "Veltrane Remote admin - " + named);
        QCOMPARE(model->getInterfaceProperty("sceneTitle").toString(), scene);
        QCOMPARE(model->getOnline(), online);
        QCOMPARE(window.getGoOnlineAction()->isChecked(), online);
        // Polling runs exactly while the design is online.
        QCOMPARE(model->getIsPollingEnabled(), online);
        auto* polling = model->findChild<QTimer*>("polling");
        QVERIFY(polling);
        QCOMPARE(polling->isActive(), online);
        QVERIFY(!receiveBox());
        if (action == DuringWait::ReceiveAgain)
            QVERIFY(!receivedAgain);
        if (action == DuringWait::SendToItself && taken)
            QCOMPARE(sha(readAll(stored())), sha(readAll(lobby)));
        if (action == DuringWait::SendToItself && !taken)
            QVERIFY(!QFileInfo::exists(stored()));
    }

    // The confirmation names the sender, and a Return typed into it declines: a design from whoever
    // reached the port first is never taken by a key press meant for something else.
    void strayReturnDeclinesAReceivedDesign()
    {
        writeFile(stored(), "EARLIER");
        UDialogs::clearHandler(); // the real question box
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        const auto asked = pressReturnOnQuestion();
        QTcpSocket peer;
        const QByteArray bytes = design("Arrived", 9000);
        startPeer(peer, bytes, PeerEnd::Close);
        QVERIFY(!window.getFrame()->getInterface()->postCommand("system", "Receive..."));
        QCOMPARE(asked->size(), 1);
        QVERIFY2(asked->at(0).contains("127.0.0.1"), qPrintable(asked->at(0)));
        QCOMPARE(readAll(stored()), QByteArray("EARLIER"));
        QVERIFY(!QFileInfo::exists(stored() + "t"));
        QVERIFY(!receiveBox());
    }

    // The limits a receive runs with unless the settings file or a test says otherwise: a design of at
    // most 64 MiB (the settings file may give another positive size), and 30 s without a byte before the
    // peer counts as gone.
    void receiveLimitDefaults_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<qint64>("cap");
        QTest::newRow("unset") << QVariant() << qint64(67108864);
        QTest::newRow("set") << QVariant(4000) << qint64(4000);
        QTest::newRow("one byte") << QVariant(1) << qint64(1);
        QTest::newRow("zero") << QVariant(0) << qint64(67108864);
        QTest::newRow("negative") << QVariant(-5) << qint64(67108864);
        QTest::newRow("not a number") << QVariant("lots") << qint64(67108864);
    }
    void receiveLimitDefaults()
    {
        QFETCH(QVariant, setting);
        QFETCH(qint64, cap);
        if (setting.isValid())
            USettings::settingsFile()->setValue("Transfer/MaxDesignBytes", setting);
        QCOMPARE(PFileProtocol::maxDesignBytes(), cap);
    }

    void idleLimitDefault()
    {
        ITcpServer::setIdleTimeout(0);
        QCOMPARE(ITcpServer::idleTimeout(), 30000);
        ITcpServer::setIdleTimeout(400);
        QCOMPARE(ITcpServer::idleTimeout(), 400);
        ITcpServer::setIdleTimeout(-1);
        QCOMPARE(ITcpServer::idleTimeout(), 30000);
    }

    void readDataWithoutFileDropsTheBytes()
    {
        PFileProtocol protocol;
        QCOMPARE(protocol.getProtocolName(), QString("File"));
        QVERIFY(!protocol.readData("abc", QString()));
    }

    void receiveWithoutModel()
    {
        PFileProtocol protocol;
        ITcpServer server;
        protocol.setInterface(&server);
        QVERIFY(!protocol.receive(stored()));
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].text, QString("Receive Mode Failure: Interface or Model is null."));
    }

    // --- the receive box's texts and the file to open ---------------------------------------------------------

    void mobileAddressText()
    {
        MModel::setAddressListProvider([] { return QList<QHostAddress>{QHostAddress("10.1.2.3"), QHostAddress("::1")}; });
        MainWindow window;
        QCOMPARE(window.getFrame()->getInterface()->getMobileIPAddressString(), QString("Mobile IP Address:\n\n10.1.2.3\n"));
        MModel::setAddressListProvider(nullptr);
    }

    void startupPath()
    {
        MModel model;
        QCOMPARE(model.getStartupPath(), QString(":/data/Veltrane/Demo.cpz"));
        writeFile(designsFolder() + "/download.cpf", "x");
        QCOMPARE(model.getStartupPath(), designsFolder() + "/download.cpf");
        writeFile(stored(), "x");
        QCOMPARE(model.getStartupPath(), stored());
        QFile::remove(designsFolder() + "/download.cpf");
        // The same folder as received designs are stored in, with or without a leading "/" in the setting.
        USettings::settingsFile()->setValue("Path/Designs", "Designs");
        writeFile(QDir::homePath() + "/Designs/download.cpn", "y");
        QCOMPARE(model.getStartupPath(), model.getPanelPath(false));
        USettings::settingsFile()->remove("Path/Designs");
        QDir(QDir::homePath() + "/Designs").removeRecursively();
    }

    // --- two installations ----------------------------------------------------------------------------------

    // Starts the other installation (transfer_peer.cpp) at home in home, in receive mode on this test's transfer
    // port, with how it ends when given; what it printed until it listens goes to out.
    void startReceiver(QProcess& receiver, const QTemporaryDir& home, QByteArray& out, const QString& exitWhile = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        receiver.setProcessEnvironment(env);
        receiver.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments{QString::number(PFileProtocol::transferPort())};
        if (!exitWhile.isEmpty())
            arguments << exitWhile;
        receiver.start(TRANSFER_PEER, arguments);
        QVERIFY(receiver.waitForStarted(Patience));
        QTRY_VERIFY_WITH_TIMEOUT((out += receiver.readAllStandardOutput()).contains("READY"), 60000);
    }

    // One installation (a program of its own, in receive mode) gets the design this one sends from its window.
    void oneInstallationToAnother()
    {
        QTemporaryDir peerHome(VlrTest::testFolderTemplate());
        QVERIFY(peerHome.isValid());
        const QByteArray bytes = design("Arrived", 30000);
        const QString path = writeDesign("Arrived.cpz", bytes);

        QProcess receiver;
        QByteArray out;
        startReceiver(receiver, peerHome, out);
        if (QTest::currentTestFailed())
            return;

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        open(window, path);
        answerSendDialog({"127", "0", "0", "1"});
        auto* toolBar = window.findChild<QToolBar*>("mainToolBar");
        QVERIFY(toolBar);
        QWidget* sendButton = toolBar->widgetForAction(window.getSendAction());
        QVERIFY(sendButton);
        QTest::mouseClick(sendButton, Qt::LeftButton);

        QVERIFY(receiver.waitForFinished(60000));
        out += receiver.readAllStandardOutput();
        const QByteArray err = receiver.readAllStandardError();
        QVERIFY2(receiver.exitStatus() == QProcess::NormalExit && receiver.exitCode() == 0, err.right(3000).constData());
        QVERIFY2(out.contains("RECEIVED 1"), out.constData());
        QVERIFY2(out.contains("SCENE Arrived"), out.constData());
        QVERIFY2(out.contains("ONLINE 1"), out.constData());
        QCOMPARE(sha(readAll(peerHome.path() + "/download.cpn")), sha(bytes));
    }

    // A receiving program that ends through exit() (as Qt ends it when the display goes away) while the bytes
    // arrive, while what arrived is checked, or while the user is asked about it, ends no receive, and yet its
    // "download.cpnt" goes, as it goes when the program ends any other way; the design stored before stays. A file
    // there that is no longer the receive's own stays whole: another instance's receive made its own file there
    // meanwhile, or the receive's file was written over.
    void aReceiveEndedThroughExitLeavesNoTemporary_data()
    {
        QTest::addColumn<QString>("exitWhile"); // how the receiving program ends (transfer_peer.cpp)
        QTest::addColumn<QString>("change"); // what happens to its "download.cpnt" before it ends: "" nothing
        QTest::newRow("while the bytes arrive") << "exit-while-arriving" << "";
        QTest::newRow("while the bytes arrive, another instance's file made meanwhile")
            << "exit-while-arriving" << "made anew";
        QTest::newRow("while the design is checked") << "exit-while-checked" << "";
        QTest::newRow("while the user is asked") << "exit-while-asked" << "";
        QTest::newRow("while the user is asked, another instance's file made meanwhile")
            << "exit-while-asked" << "made anew";
        QTest::newRow("while the user is asked, another instance's file of the same bytes made meanwhile")
            << "exit-while-asked" << "made anew, same bytes";
        QTest::newRow("while the user is asked, the file written over") << "exit-while-asked" << "written over";
    }
    void aReceiveEndedThroughExitLeavesNoTemporary()
    {
        QFETCH(QString, exitWhile);
        QFETCH(QString, change);
        QTemporaryDir peerHome(VlrTest::testFolderTemplate());
        QVERIFY(peerHome.isValid());
        const QString temporary = peerHome.filePath("download.cpnt");
        QVERIFY(writeFile(peerHome.filePath("download.cpn"), "EARLIER"));
        const QByteArray bytes = design("Arrived", 9000);
        // Another instance may receive the very bytes this one did: its file is its own all the same.
        const QByteArray other = change.endsWith("same bytes") ? bytes : design("Other");

        QProcess receiver;
        QByteArray out;
        startReceiver(receiver, peerHome, out, exitWhile);
        if (QTest::currentTestFailed())
            return;
        QTcpSocket peer;
        QVERIFY(TransferPeer::send(peer, bytes, Patience));
        if (exitWhile == "exit-while-arriving") {
            // All of it is in, and the sender has not closed: the receive still waits.
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(temporary).size(), qint64(bytes.size()), Patience);
        } else {
            peer.disconnectFromHost();
            const QByteArray moment = exitWhile == "exit-while-asked" ? "ASKED" : "CHECKING";
            QTRY_VERIFY_WITH_TIMEOUT((out += receiver.readAllStandardOutput()).contains(moment), 60000);
        }
        if (change.startsWith("made anew")) {
            // As another instance's receive does: it removes what stands at the name and makes a file of its own.
            QVERIFY(QFile::remove(temporary));
            QVERIFY(writeFile(temporary, other));
        } else if (change == "written over") {
            QFile over(temporary);
            QVERIFY(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(over.write(other), qint64(other.size()));
        }
        receiver.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.state() == QProcess::NotRunning, 60000);
        out += receiver.readAllStandardOutput();
        const QByteArray err = receiver.readAllStandardError();
        // Ended through exit(1) in the middle of the receive, which never came to its end.
        QVERIFY2(receiver.exitStatus() == QProcess::NormalExit && receiver.exitCode() == 1,
                 err.right(3000).constData());
        QVERIFY2(!out.contains("RECEIVED"), out.constData());
        QCOMPARE(readAll(peerHome.filePath("download.cpn")), QByteArray("EARLIER"));
        if (change.isEmpty()) {
            QVERIFY2(!entryExists(temporary), qPrintable(temporary + " stays; the receiver said:\n" + err.right(2000)));
        } else {
            QVERIFY2(entryExists(temporary),
                     qPrintable(temporary + " went, though it was no longer the receive's own"));
            QCOMPARE(sha(readAll(temporary)), sha(other));
        }
    }
};

VLR_TEST_MAIN(TstTransfer)
#include "tst_transfer.moc"
