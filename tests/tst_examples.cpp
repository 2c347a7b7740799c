// Every design shipped in examples/ opens as a user opens it, with nothing to complain about: reading it logs
// no warning (nor a widget's note that it did not take a key of the template, which leaves the widget
// showing nothing), shows no box, and every page of every scene, once shown, draws something. The folder
// is listed when the test runs, so a new example is covered without touching this file.
#include "TestSupport.h"

#include "CComposite.h"
#include "MModel.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "VQmlFrame.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>

namespace {

constexpr int Patience = 5000;

// The debug lines by which the reader and the widgets report a part of the design they did not take.
const QList<QRegularExpression>& readerComplaints()
{
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral("^Unexpected value for ")),
        QRegularExpression(QStringLiteral("^Null parent found ")),
        QRegularExpression(QStringLiteral("^Failed to ")),
        QRegularExpression(QStringLiteral("^Error ")),
        QRegularExpression(QStringLiteral("does not exist")),
        QRegularExpression(QStringLiteral("not found")),
    };
    return patterns;
}

// The offscreen platform's note when the window's size hints change as a design sets the canvas size.
bool isPlatformNote(const QString& text)
{
    return text == QLatin1String("This plugin does not support propagateSizeHints()");
}

// Collects, while it lives, the messages that tell of a fault: every warning, and the reader's complaints.
// With qmlOnly, only what the scene's QML reports (opening a design also starts its devices' connections,
// whose complaints about absent devices say nothing of the design).
class FaultLog
{
public:
    explicit FaultLog(bool qmlOnly = false)
    {
        s_qmlOnly = qmlOnly;
        s_lines.clear();
        s_previous = qInstallMessageHandler(&FaultLog::handle);
    }
    ~FaultLog() { qInstallMessageHandler(s_previous); }

    QStringList lines() const { return s_lines; }

private:
    static bool isQml(const QMessageLogContext& context, const QString& text)
    {
        const QString file = QString::fromUtf8(context.file);
        return file.endsWith(QLatin1String(".qml")) || text.contains(QLatin1String(".qml:"))
            || qstrcmp(context.category, "qml") == 0 || qstrcmp(context.category, "js") == 0;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        bool fault = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
        if (type == QtDebugMsg) {
            for (const QRegularExpression& pattern : readerComplaints())
                fault = fault || pattern.match(text).hasMatch();
        }
        if (fault && !isPlatformNote(text) && (!s_qmlOnly || isQml(context, text)))
            s_lines.append(text);
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
    static inline bool s_qmlOnly = false;
};

QQuickItem* findItem(QQuickItem* under, const QString& name)
{
    if (!under)
        return nullptr;
    if (under->objectName() == name)
        return under;
    for (QQuickItem* child : under->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// What the control area (where the panels' widgets sit, between the tool bar and the status bar) shows.
QImage controlArea(VQmlFrame* frame)
{
    QQuickItem* area = findItem(frame->contentItem(), QStringLiteral("QmlView"));
    if (!area || area->width() < 1 || area->height() < 1)
        return QImage();
    const QImage window = frame->grabWindow();
    const qreal ratio = window.devicePixelRatio();
    const QRectF rect = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
    return window.copy(QRect(int(rect.x() * ratio), int(rect.y() * ratio), int(rect.width() * ratio),
                             int(rect.height() * ratio)));
}

// Every Text item under an item, shown or not.
void collectTexts(QQuickItem* under, QList<QQuickItem*>& texts)
{
    if (!under)
        return;
    if (qstrcmp(under->metaObject()->className(), "QQuickText") == 0)
        texts.append(under);
    for (QQuickItem* child : under->childItems())
        collectTexts(child, texts);
}

// A character's advance in thousandths of the em, as the font the machine gives for this one draws it.
qreal advance(QFont font, QChar character)
{
    font.setPixelSize(1000);
    return QFontMetricsF(font).horizontalAdvance(character);
}

} // namespace

class TestExamples : public QObject
{
    Q_OBJECT

    QList<UDialogs::Request> m_requests;

private slots:
    void init()
    {
        m_requests.clear();
        UDialogs::setHandler([this](const UDialogs::Request& request) {
            m_requests.append(request);
            return QVariant();
        });
    }
    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
    }

    void opensCleanAndDrawsEveryPage_data()
    {
        QTest::addColumn<QString>("path");
        const QDir folder(QStringLiteral(VLR_EXAMPLES_DIR));
        const QStringList designs = folder.entryList({QStringLiteral("*.cpz"), QStringLiteral("*.cpf")}, QDir::Files,
                                                     QDir::Name);
        for (const QString& name : designs)
            QTest::newRow(qPrintable(name)) << folder.filePath(name);
    }
    void opensCleanAndDrawsEveryPage()
    {
        QFETCH(QString, path);
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(window.getFrame()));
        QStringList readFaults;
        MModel* model = window.getModel();
        {
            // As "&Open Remote app File..." opens it: read, then the first scene shown.
            FaultLog log;
            model->openPanel(path);
            model->selectScene(0);
            readFaults = log.lines();
        }
        QVERIFY2(readFaults.isEmpty(), qPrintable("reading logged: " + readFaults.join(QLatin1String(" | "))));
        QVERIFY2(m_requests.isEmpty(), qPrintable("reading showed: " + (m_requests.isEmpty() ? QString()
                                                                                             : m_requests[0].text)));
        QCOMPARE(model->getPanelPath(), path);
        CComposite* scenes = model->getScenes();
        QVERIFY(scenes && scenes->getCount() > 0);

        FaultLog qmlLog(true);
        int pages = 0;
        for (int s = 0; s < scenes->getCount(); ++s) {
            QVERIFY(scenes->getControl(s));
            const QString sceneTitle = scenes->getControl(s)->getTitle();
            QVERIFY(model->selectScene(s));
            CControl* first = model->getCurrentPanel();
            QVERIFY2(first, qPrintable("scene " + sceneTitle + " has no page"));
            auto* scene = qobject_cast<CComposite*>(first->getParent());
            QVERIFY(scene);
            for (int p = 0; p < scene->getCount(); ++p) {
                QVERIFY(model->selectPanel(p));
                CControl* panel = model->getCurrentPanel();
                const QString page = sceneTitle + " / " + panel->getTitle();
                // What the control area shows without the page (the canvas, the shadow of the tool bar) is
                // not the page's: the page must change it.
                panel->setVisible(false);
                const QImage bare = controlArea(window.getFrame());
                panel->setVisible(true);
                QVERIFY2(!bare.isNull(), qPrintable(page + ": no control area"));
                // Pictures load from the event loop: a page may take a moment to show all it has.
                const bool drawn =
                    QTest::qWaitFor([&] { return controlArea(window.getFrame()) != bare; }, Patience);
                QVERIFY2(drawn, qPrintable(page + ": nothing drawn"));
                ++pages;
            }
        }
        QVERIFY(pages > 0);
        QVERIFY2(qmlLog.lines().isEmpty(), qPrintable("showing logged: " + qmlLog.lines().join(QLatin1String(" | "))));
        QVERIFY(m_requests.isEmpty());
    }

    // A design's texts were laid out in the face the panels ask for ("Helvetica"), and take the room they
    // were drawn for only in a face of the same widths: a wider one (DejaVu Sans, the machine's only face
    // without one) cuts or wraps a label that fitted. Checked per character against the face's own widths,
    // in thousandths of the em, for the regular and the bold weight.
    void panelTextsHaveTheWidthsTheyWereDrawnFor()
    {
        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(window.getFrame()));
        MModel* model = window.getModel();
        model->openPanel(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz"));
        QVERIFY(model->selectScene(0));
        QList<QQuickItem*> texts;
        const bool shown = QTest::qWaitFor([&] {
            texts.clear();
            collectTexts(window.getFrame()->contentItem(), texts);
            texts.erase(std::remove_if(texts.begin(), texts.end(),
                                       [](QQuickItem* text) {
                                           return text->property("font").value<QFont>().family()
                                                  != QLatin1String("Helvetica");
                                       }),
                        texts.end());
            return !texts.isEmpty();
        }, Patience);
        QVERIFY2(shown, "the demo's first page shows no panel text");

        struct Width { QChar character; int regular; int bold; };
        static const Width widths[] = {
            {QLatin1Char(' '), 278, 278}, {QLatin1Char('1'), 556, 556}, {QLatin1Char('G'), 778, 778},
            {QLatin1Char('M'), 833, 833}, {QLatin1Char('a'), 556, 556}, {QLatin1Char('e'), 556, 556},
            {QLatin1Char('i'), 222, 278}, {QLatin1Char('n'), 556, 611}, {QLatin1Char('t'), 278, 333},
            {QLatin1Char('u'), 556, 611}};
        for (QQuickItem* text : std::as_const(texts)) {
            const QFont font = text->property("font").value<QFont>();
            const bool bold = font.weight() >= QFont::DemiBold;
            for (const Width& width : widths) {
                const qreal drawn = advance(font, width.character);
                const int expected = bold ? width.bold : width.regular;
                QVERIFY2(qAbs(drawn - expected) <= 2,
                         qPrintable(QStringLiteral("'%1' is %2 wide in %3%4, the design's face makes it %5")
                                        .arg(width.character)
                                        .arg(drawn)
                                        .arg(QFontInfo(font).family(), bold ? QStringLiteral(" bold") : QString())
                                        .arg(expected)));
            }
        }
    }

    // The folder is there and holds designs: a test that found nothing would pass without checking any.
    void examplesFound()
    {
        const QDir folder(QStringLiteral(VLR_EXAMPLES_DIR));
        QVERIFY2(folder.exists(), VLR_EXAMPLES_DIR);
        QVERIFY(!folder.entryList({QStringLiteral("*.cpz"), QStringLiteral("*.cpf")}, QDir::Files).isEmpty());
    }
};

VLR_TEST_MAIN(TestExamples)
#include "tst_examples.moc"
