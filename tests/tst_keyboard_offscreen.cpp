// A box the program shows by itself where no X server says where the keyboard is (the offscreen platform, as any
// platform without an X connection): the platform's focus window alone answers whether the user is at the program.
// Shown while a window of the program's has the keyboard, the box answers the user's own doing there: it is modal and
// takes the keyboard, as any dialog does. Shown while none has it (the user went to another program), it waits
// modeless, says that it takes no keyboard, and is the box the program's windows wait for.
#include "TestSupport.h"

#include "DesignWindow.h"
#include "MainWindow.h"
#include "UDialogs.h"
#include "UKeyboard.h"
#include "VQmlFrame.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int Patience = 5000;

const QString Failure = QStringLiteral("Could not connect to: 127.0.0.2");

// The visible message box that says text; null when none shows.
QMessageBox* shownBox(const QString& text)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

class TestKeyboardOffscreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The platform names no X connection: the program has only the platform's focus window to go by.
        QVERIFY(!UKeyboard::connection());
        // No recorder answers for the program: its boxes show.
        UDialogs::clearHandler();
    }

    // The user works at the panel, or has gone to another program (a window of the test's own stands in for it on
    // this platform, and goes, leaving the keyboard to no window of the program's); meanwhile a send fails and the
    // program shows its box.
    void boxTakesTheKeyboardOnlyFromTheProgram_data()
    {
        QTest::addColumn<bool>("atTheProgram");
        QTest::newRow("the panel has the keyboard") << true;
        QTest::newRow("another program has the keyboard") << false;
    }
    void boxTakesTheKeyboardOnlyFromTheProgram()
    {
        QFETCH(bool, atTheProgram);
        MainWindow window;
        QVERIFY(DesignWindow::showAndOpen(window, QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        window.getFrame()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(window.getFrame()), Patience);
        if (!atTheProgram) {
            auto* other = new QWindow;
            other->resize(120, 80);
            other->show();
            other->requestActivate();
            QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), other, Patience);
            delete other;
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), Patience);
        }

        // What the box is once it shows, seen from a timer: a modal box runs an event loop of its own until it is
        // answered. The user then answers it with Return.
        bool shown = false;
        QWidget* owner = nullptr;
        bool modal = false;
        bool waits = false;
        bool takesNoKeyboard = false;
        bool holdsTheKeyboard = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, &window, [&] {
            QMessageBox* box = shownBox(Failure);
            if (!box || !box->windowHandle()->isExposed())
                return;
            look.stop();
            shown = true;
            owner = box->parentWidget();
            modal = QApplication::activeModalWidget() == box;
            waits = UDialogs::waitingBox() == box;
            takesNoKeyboard = box->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
            holdsTheKeyboard = QGuiApplication::focusWindow() == box->windowHandle();
            QTest::keyClick(box, Qt::Key_Return);
            // A box that Return did not answer would keep the test inside its event loop.
            QTimer::singleShot(Patience, box, &QDialog::reject);
        });
        look.start();
        bool answered = false;
        QTimer::singleShot(0, &window, [&answered] {
            UDialogs::warning(nullptr, QStringLiteral("Connection"), Failure);
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, Patience);
        QVERIFY2(shown, "no box showed");
        QCOMPARE(owner, &window);
        if (atTheProgram) {
            QVERIFY2(modal, "the box is not modal");
            QVERIFY2(!waits, "the box waits for the user");
            QVERIFY2(holdsTheKeyboard, "the box does not hold the keyboard");
        } else {
            QVERIFY2(!modal, "the box is modal");
            QVERIFY2(waits, "the box does not wait for the user");
            QVERIFY2(takesNoKeyboard, "the box does not say that it takes no keyboard");
        }
        QVERIFY(!UDialogs::waitingBox());
    }
};

VLR_TEST_MAIN(TestKeyboardOffscreen)
#include "tst_keyboard_offscreen.moc"
