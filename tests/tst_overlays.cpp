// Menus, pop-ups and dialogs laid over the canvas, at the window size of every design in examples/ (and on a
// page of that size whose controls take clicks where the menus open): every text of each is painted on top
// of the panels and both rows (the item the scene paints last at points across it belongs to the overlay),
// whole inside the window, and a real click on an entry runs that entry. The setup menu closes as menus do
// (Escape, a click beside it, a second click on its button) without running anything. The bottom row shows
// which page is shown, whatever the number of pages, with nothing of it under the arrows.

#include "TestSupport.h"
#include "WidgetHarness.h"

#include "CComposite.h"
#include "DesignWindow.h"
#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "IKvexEndpoint.h"
#include "KvexAmpSimulator.h"
#include "MModel.h"
#include "MQmlInterface.h"
#include "MainWindow.h"
#include "ScenePaint.h"
#include "TextItem.h"
#include "UArchive.h"
#include "USettings.h"
#include "VModeManager.h"
#include "VQmlFrame.h"
#include "WDropList.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

using WidgetTest::findItem;
using WidgetTest::WidgetScene;

namespace {

constexpr int Patience = 5000;

const QString AboutEntry = QStringLiteral("About Veltrane Remote...");
const QString ProjectEntry = QStringLiteral("Project Information...");
const QString StatusEntry = QStringLiteral("Network Status...");
const QString ProxyEntry = QStringLiteral("KVEX Proxy...");

QStringList examples()
{
    const QDir folder(QStringLiteral(VLR_EXAMPLES_DIR));
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("*.cpz"), QStringLiteral("*.cpf")}, QDir::Files,
                                                QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

// A control-panel file on the examples' canvas (a 6" desktop screen, upright) around its scenes.
QByteArray examplesCanvasDesign(const QByteArray& scenes)
{
    return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Canvas><Property name="attributes"><device>Desktop</device><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation><horizcenter>1</horizcenter><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Scenes>
)xml" + scenes
           + R"xml(</Scenes>
</ControlPanel>
)xml";
}

// A label 200 px wide at the left edge, y px down the page.
QByteArray lineLabel(int id, int y, const QByteArray& text)
{
    return "<Control name=\"Line\" type=\"Label\"><id>" + QByteArray::number(id)
           + "</id><Property name=\"widget\"><label><x>0</x><y>" + QByteArray::number(y)
           + "</y><width>200</width><height>30</height><text>" + text + "</text></label></Property></Control>\n";
}

// A page of the examples' canvas whose controls take clicks where the menus open: drop lists at the top,
// under the tool bar's setup menu, labels spread below them, and a setup button at the foot, so that its
// menu finds no room below it, not even over the bottom row, and opens above it.
QByteArray controlsDesign()
{
    QByteArray controls;
    for (int i = 0; i < 4; ++i) {
        controls += "<Control name=\"Source\" type=\"Selector\"><id>" + QByteArray::number(10 + i)
                    + "</id><Property name=\"widget\"><droplist><x>0</x><y>" + QByteArray::number(35 * i)
                    + "</y><width>200</width><height>30</height><msg>Off,Low,High,Stage microphones and the lectern"
                      "</msg></droplist></Property></Control>\n";
    }
    for (int i = 0; i < 6; ++i)
        controls += lineLabel(20 + i, 150 + 40 * i, "Covering line " + QByteArray::number(i));
    return examplesCanvasDesign("<Scene name=\"Controls\"><Panels><Panel name=\"Page 1\"><Controls>\n" + controls
                                + R"xml(<Control name="Setup" type="Button"><id>2</id><Property name="widget"><button><x>10</x><y>390</y><width>75</width><height>30</height><action>showSetupMenu</action><title>Setup</title></button></Property></Control>
</Controls></Panel></Panels></Scene>
)xml");
}

// So many scenes that their list does not fit above the bottom row of the examples' canvas: it scrolls.
constexpr int ManyScenes = 40;

// A design of the examples' canvas with ManyScenes scenes ("Scene 1" on), one page each.
QByteArray manyScenesDesign()
{
    QByteArray scenes;
    for (int i = 1; i <= ManyScenes; ++i) {
        const QByteArray name = "Scene " + QByteArray::number(i);
        scenes += "<Scene name=\"" + name + "\"><Panels><Panel name=\"Page 1\"><Controls>" + lineLabel(i, 150, name)
                  + "</Controls></Panel></Panels></Scene>\n";
    }
    return examplesCanvasDesign(scenes);
}

// A design of the examples' canvas with one scene of the given number of pages, each with a label naming it.
QByteArray manyPagesDesign(int pages)
{
    QByteArray panels;
    for (int i = 1; i <= pages; ++i) {
        const QByteArray name = "Page " + QByteArray::number(i);
        panels += "<Panel name=\"" + name + "\"><Controls>" + lineLabel(i, 150, name) + "</Controls></Panel>\n";
    }
    return examplesCanvasDesign("<Scene name=\"Pages\"><Panels>\n" + panels + "</Panels></Scene>\n");
}

// Every visible text an overlay shows.
void collectTexts(QQuickItem* item, QList<QQuickItem*>* texts)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if ((child->inherits("QQuickText") || child->inherits("QQuickTextInput"))
            && !child->property("text").toString().isEmpty())
            texts->append(child);
        collectTexts(child, texts);
    }
}

// What is wrong with how the scene shows an overlay, or nothing: every text of it must lie whole inside the
// window, not cut short, and at points across it the scene must paint the overlay last.
QString coverFault(QQuickItem* root, QQuickItem* overlay)
{
    QList<QQuickItem*> texts;
    collectTexts(overlay, &texts);
    if (texts.isEmpty())
        return QStringLiteral("the overlay shows no text");
    const QRectF window = root->mapRectToScene(QRectF(0, 0, root->width(), root->height())).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (QQuickItem* text : std::as_const(texts)) {
        const QString shown = text->property("text").toString();
        // A list that scrolls shows the part of its entries inside its clip; those scrolled away show nothing.
        QRectF rect = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        for (QQuickItem* p = text->parentItem(); p && p != overlay->parentItem(); p = p->parentItem()) {
            if (p->clip())
                rect &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        }
        if (rect.isEmpty())
            continue;
        if (!window.contains(rect))
            return QStringLiteral("\"%1\" runs out of the window").arg(shown);
        if (text->property("truncated").toBool())
            return QStringLiteral("\"%1\" is cut short").arg(shown);
        for (const QPointF& point : ScenePaint::samplePoints(text)) {
            if (!rect.contains(point))
                continue;
            QQuickItem* top = ScenePaint::topmostAt(root, point);
            if (top != overlay && !overlay->isAncestorOf(top))
                return QStringLiteral("over \"%1\" at (%2, %3) the scene paints %4")
                    .arg(shown)
                    .arg(point.x())
                    .arg(point.y())
                    .arg(ScenePaint::describe(top));
        }
    }
    return QString();
}

// Whether a menu's list has been laid out: the scene lays out its entries when it next polishes it, and
// until then the list is no taller than its border, so where it lies says nothing yet.
bool laidOut(QQuickItem* menu)
{
    QQuickItem* list = findItem(menu, QStringLiteral("menuList"));
    return list && QTest::qWaitFor([list] { return list->height() >= 24; }, Patience);
}

// The main window with an example open, as the user opened it.
class Window
{
public:
    // Without a path the window shows nothing open, as the program starts.
    explicit Window(const QString& path = QString())
    {
        window.setApplication(qApp);
        window.show();
        ready = QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(window.getFrame())
            && (path.isEmpty() || window.openDesign(path))
            && QTest::qWaitFor([this] { return named(QStringLiteral("setupButton")) != nullptr; }, Patience);
        settle();
    }

    // A scene or page selected may load the rows again: the rows before it go once the event loop turns.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VQmlFrame* frame() { return window.getFrame(); }
    // What holds the keyboard: "the panel", or the class of what else of the window has it.
    QString keyboard() { return DesignWindow::keyboard(window); }
    QQuickItem* root() { return frame()->contentItem(); }
    QQuickItem* named(const QString& name) { return findItem(root(), name); }
    MModel* model() { return window.getModel(); }
    QString size() { return QStringLiteral("%1 x %2").arg(frame()->width()).arg(frame()->height()); }

    void click(const QPointF& point)
    {
        QTest::mouseClick(frame(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    }
    void click(QQuickItem* item) { click(WidgetScene::centreOf(item)); }

    // The tool bar's setup menu, opened with a click on its button; null when it did not show.
    QQuickItem* openSetupMenu()
    {
        QQuickItem* button = named(QStringLiteral("setupButton"));
        if (!button)
            return nullptr;
        click(button);
        QQuickItem* menu = named(QStringLiteral("setupMenu"));
        const bool shown = menu && QTest::qWaitFor([menu] { return menu->isVisible(); }, Patience) && laidOut(menu);
        return shown ? menu : nullptr;
    }

    // One of the dialogs the tool bar's setup menu opens ("aboutBox", "proxyBox"), once shown.
    QQuickItem* shownBox(const QString& name)
    {
        QQuickItem* box = named(name);
        QQuickItem* item = nullptr;
        const bool shown =
            box && QTest::qWaitFor([&] { return (item = box->property("item").value<QQuickItem*>()) != nullptr; }, Patience);
        return shown ? item : nullptr;
    }

    // What the KVEX Proxy dialog shows, opened from the tool bar's setup menu and closed again with Close: its
    // message, then " [address]" and " [OK]" when it offers the address field and OK to store it.
    QString proxyDialogShows()
    {
        QQuickItem* menu = openSetupMenu();
        QQuickItem* entry = menu ? textItem(menu, ProxyEntry) : nullptr;
        if (!entry || !entry->parentItem())
            return QStringLiteral("(no setup menu entry)");
        click(entry->parentItem());
        QPointer<QQuickItem> box = shownBox(QStringLiteral("proxyBox"));
        if (!box)
            return QStringLiteral("(no dialog)");
        QQuickItem* info = findItem(box, QStringLiteral("proxyInfo"));
        QString shown = info ? info->property("text").toString() : QStringLiteral("(no message)");
        QQuickItem* address = findItem(box, QStringLiteral("proxyAddress"));
        if (address && address->isVisible())
            shown += QStringLiteral(" [address]");
        if (textItem(box, QStringLiteral("OK")))
            shown += QStringLiteral(" [OK]");
        QQuickItem* close = textItem(box, QStringLiteral("Close"));
        if (close && close->parentItem())
            click(close->parentItem());
        if (!QTest::qWaitFor([&box] { return !box; }, Patience))
            shown += QStringLiteral(" (Close left it open)");
        return shown;
    }

    // Runs check on every page of every scene in turn, as the user would page through them; what it found,
    // page by page.
    QStringList onEveryPage(const std::function<QString()>& check)
    {
        QStringList faults;
        CComposite* scenes = model()->getScenes();
        for (int s = 0; scenes && s < scenes->getCount(); ++s) {
            model()->selectScene(s);
            auto* scene = qobject_cast<CComposite*>(scenes->getControl(s));
            for (int p = 0; scene && p < scene->getCount(); ++p) {
                model()->selectPanel(p);
                settle();
                const QString fault = check();
                if (!fault.isEmpty())
                    faults << scenes->getControl(s)->getTitle() + " / page " + QString::number(p + 1) + ": " + fault;
            }
        }
        if (!scenes || scenes->getCount() == 0)
            faults << QStringLiteral("no scene");
        return faults;
    }

    // The page's last drop list, or its setup button: a control of the controls page.
    QQuickItem* control(bool dropList)
    {
        QQuickItem* view = named(QStringLiteral("QmlView"));
        QQuickItem* found = nullptr;
        for (QQuickItem* child : view ? view->childItems() : QList<QQuickItem*>()) {
            const bool isDropList = child->findChild<WDropList*>(QString(), Qt::FindDirectChildrenOnly);
            if (dropList ? isDropList : child->property("isSetupButton").toBool())
                found = child;
        }
        return found;
    }

    MainWindow window;
    bool ready = false;
};

// What is wrong with where the scene menu opens, or nothing: it opens upwards from the bottom row, so the
// list lies wholly above the row and leaves the page arrows and the scene title in sight.
QString rowUncovered(Window& w, QQuickItem* menu)
{
    QQuickItem* list = findItem(menu, QStringLiteral("menuList"));
    QQuickItem* row = w.named(QStringLiteral("statusBar"));
    if (!list || !row)
        return QStringLiteral("no list or no bottom row");
    const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const qreal rowTop = row->mapToScene(QPointF(0, 0)).y();
    if (listRect.bottom() > rowTop + 0.5)
        return QStringLiteral("the list reaches down to %1, below the bottom row's top %2")
            .arg(listRect.bottom())
            .arg(rowTop);
    for (const char* name : {"leftArrow", "rightArrow", "sceneTitle"}) {
        QQuickItem* item = w.named(QString::fromLatin1(name));
        if (!item)
            return QStringLiteral("no %1").arg(QLatin1String(name));
        QQuickItem* top = ScenePaint::topmostAt(w.root(), WidgetScene::centreOf(item));
        if (top != item && !item->isAncestorOf(top))
            return QStringLiteral("over %1 the scene paints %2").arg(QLatin1String(name), ScenePaint::describe(top));
    }
    return QString();
}

QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

QString span(const QRectF& rect) { return QStringLiteral("%1..%2").arg(rect.left()).arg(rect.right()); }

// The page dots the bottom row shows, left to right.
QList<QQuickItem*> shownDots(Window& w)
{
    QQuickItem* row = w.named(QStringLiteral("pageDots"));
    QList<QQuickItem*> dots;
    for (QQuickItem* dot : row && row->isVisible() ? row->childItems() : QList<QQuickItem*>()) {
        if (dot->isVisible() && dot->width() > 0 && dot->height() > 0)
            dots << dot;
    }
    std::sort(dots.begin(), dots.end(),
              [](QQuickItem* a, QQuickItem* b) { return sceneRect(a).left() < sceneRect(b).left(); });
    return dots;
}

// What is wrong with how the bottom row shows that page index (from 0) of pages is shown, or nothing: a dot a
// page, the shown page's alone in the accent colour, or the text "N / M"; every part of it painted whole
// inside the row and clear of both arrows, so that the shown page's mark is never under an arrow or off the
// screen.
QString pageShownFault(Window& w, int index, int pages)
{
    QQuickItem* row = w.named(QStringLiteral("statusBar"));
    QQuickItem* left = w.named(QStringLiteral("leftArrow"));
    QQuickItem* right = w.named(QStringLiteral("rightArrow"));
    if (!row || !left || !right)
        return QStringLiteral("no bottom row or no arrows");
    const QList<QQuickItem*> dots = shownDots(w);
    QQuickItem* number = w.named(QStringLiteral("pageNumber"));
    if (number && (!number->isVisible() || number->property("text").toString().isEmpty()))
        number = nullptr;

    QList<QPair<QString, QQuickItem*>> parts; // what the user reads the shown page from, and every other part
    if (number) {
        const QString expected = QStringLiteral("%1 / %2").arg(index + 1).arg(pages);
        if (number->property("text").toString() != expected)
            return QStringLiteral("the row says \"%1\", not \"%2\"").arg(number->property("text").toString(), expected);
        if (number->property("truncated").toBool())
            return QStringLiteral("\"%1\" is cut short").arg(expected);
        parts.append({QStringLiteral("\"%1\"").arg(expected), number});
    }
    if (!dots.isEmpty()) {
        if (dots.size() != pages)
            return QStringLiteral("%1 dots for %2 pages").arg(dots.size()).arg(pages);
        const QColor accent = w.frame()->getInterface()->property("accentColor").value<QColor>();
        QStringList marked;
        for (int i = 0; i < dots.size(); ++i) {
            if (dots[i]->property("color").value<QColor>() == accent)
                marked << QString::number(i + 1);
        }
        if (marked != QStringList{QString::number(index + 1)})
            return QStringLiteral("the dots mark page(s) [%1] of %2, not page %3")
                .arg(marked.join(QLatin1Char(',')))
                .arg(pages)
                .arg(index + 1);
        if (!number)
            parts.append({QStringLiteral("the shown page's dot"), dots[index]});
        for (int i = 0; i < dots.size(); ++i) {
            if (i != index || number)
                parts.append({QStringLiteral("dot %1 of %2").arg(i + 1).arg(pages), dots[i]});
        }
    }
    if (parts.isEmpty())
        return QStringLiteral("the row shows neither page dots nor the page's number");

    const QRectF rowRect = sceneRect(row).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QRectF leftRect = sceneRect(left);
    const QRectF rightRect = sceneRect(right);
    for (const auto& [name, item] : std::as_const(parts)) {
        const QRectF rect = sceneRect(item);
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        if (!rowRect.contains(rect))
            return QStringLiteral("%1 (x %2) runs out of the row (x %3)").arg(name, span(rect), span(sceneRect(row)));
        if (inner.intersects(leftRect) || inner.intersects(rightRect))
            return QStringLiteral("%1 (x %2) lies under an arrow (x %3 and %4)")
                .arg(name, span(rect), span(leftRect), span(rightRect));
    }
    // The mark the user reads the shown page from is the scene's topmost paint where it lies.
    QQuickItem* mark = parts.constFirst().second;
    QQuickItem* top = ScenePaint::topmostAt(w.root(), WidgetScene::centreOf(mark));
    if (top != mark && !mark->isAncestorOf(top))
        return QStringLiteral("over %1 the scene paints %2").arg(parts.constFirst().first, ScenePaint::describe(top));
    return QString();
}

} // namespace

class TstOverlays : public QObject
{
    Q_OBJECT

    std::unique_ptr<DialogRecorder> m_dialogs;
    QTemporaryDir m_dir{VlrTest::testFolderTemplate()};

    QString controlsPath() const { return m_dir.filePath(QStringLiteral("Controls.cpf")); }
    // The example with an amplifier of the JSON line, whose proxy dialog offers an address to store.
    static QString amplifierPath() { return QStringLiteral(VLR_EXAMPLES_DIR "/AmpDemo.cpz"); }
    QString manyScenesPath() const { return m_dir.filePath(QStringLiteral("ManyScenes.cpf")); }

    // Every example, and the page whose controls lie under the menus.
    QStringList designs() const { return examples() << controlsPath(); }

    void addDesignRows()
    {
        QTest::addColumn<QString>("path");
        for (const QString& path : designs())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!examples().isEmpty(), VLR_EXAMPLES_DIR);
        // The window every example opens in on a desktop screen (284x565), not the offscreen screen's larger one.
        VQmlFrame::setScreenResolution(VQmlFrame::DesktopResolution);
        QVERIFY(DesignWriter::writeFile(controlsPath(), controlsDesign()));
        QVERIFY(DesignWriter::writeFile(manyScenesPath(), manyScenesDesign()));
    }
    void init() { m_dialogs = std::make_unique<DialogRecorder>(); }
    void cleanup()
    {
        if (VModeManager::instance()->getObject())
            VModeManager::instance()->cancelObject();
        m_dialogs.reset();
        UArchive::instance()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The setup menu over every page of every scene: its title and entries painted over the panels and the
    // rows, whole.
    void setupMenuOverEveryPage_data() { addDesignRows(); }
    void setupMenuOverEveryPage()
    {
        QFETCH(QString, path);
        Window w(path);
        QVERIFY(w.ready);
        // Every example's canvas is that of its 284x565 window on a desktop screen.
        if (examples().contains(path))
            QCOMPARE(w.size(), QStringLiteral("282 x 501"));
        const QStringList faults = w.onEveryPage([&] {
            QQuickItem* menu = w.openSetupMenu();
            if (!menu)
                return QStringLiteral("the menu did not open");
            const QString fault = coverFault(w.root(), menu);
            VModeManager::instance()->cancelObject();
            return fault;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(w.size() + ": " + faults.join(QLatin1String("; "))));
    }

    // A real click at the centre of an entry runs that entry.
    void setupMenuEntriesRun_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("entry");
        for (const QString& path : designs()) {
            for (const QString& entry : {AboutEntry, ProjectEntry, StatusEntry, ProxyEntry})
                QTest::addRow("%s, %s", qPrintable(QFileInfo(path).fileName()), qPrintable(entry)) << path << entry;
        }
    }
    void setupMenuEntriesRun()
    {
        QFETCH(QString, path);
        QFETCH(QString, entry);
        Window w(path);
        QVERIFY(w.ready);
        QQuickItem* menu = w.openSetupMenu();
        QVERIFY(menu);
        QQuickItem* text = textItem(menu, entry);
        QVERIFY(text && text->parentItem());
        w.click(text->parentItem());

        if (entry == AboutEntry) {
            QVERIFY(w.shownBox(QStringLiteral("aboutBox")));
        } else if (entry == ProxyEntry) {
            QVERIFY(w.shownBox(QStringLiteral("proxyBox")));
        } else {
            QCOMPARE(m_dialogs->requests.size(), 1);
            QCOMPARE(m_dialogs->requests[0].kind, UDialogs::Kind::Information);
            QCOMPARE(m_dialogs->requests[0].title, entry);
        }
        QVERIFY(!menu->isVisible());
    }

    // The status row's scene menu over every page, opening upwards; a click on the last scene's entry shows
    // that scene. A list of more scenes than fit above the row stays above it and scrolls: the wheel brings
    // the last scene into sight.
    void sceneMenuOverEveryPage_data()
    {
        addDesignRows();
        QTest::addRow("%d scenes", ManyScenes) << manyScenesPath();
    }
    void sceneMenuOverEveryPage()
    {
        QFETCH(QString, path);
        Window w(path);
        QVERIFY(w.ready);
        QQuickItem* menu = nullptr;
        const QStringList faults = w.onEveryPage([&] {
            QQuickItem* title = w.named(QStringLiteral("sceneTitle"));
            menu = w.named(QStringLiteral("sceneMenu"));
            if (!title || !menu)
                return QStringLiteral("no scene menu");
            w.click(title);
            if (!QTest::qWaitFor([&] { return menu->isVisible(); }, Patience) || !laidOut(menu))
                return QStringLiteral("the menu did not open");
            QString fault = coverFault(w.root(), menu);
            if (fault.isEmpty())
                fault = rowUncovered(w, menu);
            VModeManager::instance()->cancelObject();
            return fault;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(w.size() + ": " + faults.join(QLatin1String("; "))));

        CComposite* scenes = w.model()->getScenes();
        QVERIFY(scenes && scenes->getCount() > 0);
        const QString last = scenes->getControl(scenes->getCount() - 1)->getTitle();
        w.model()->selectScene(0);
        Window::settle();
        QQuickItem* title = w.named(QStringLiteral("sceneTitle"));
        QVERIFY(title);
        w.click(title);
        menu = w.named(QStringLiteral("sceneMenu"));
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), Patience);
        QVERIFY(laidOut(menu));
        QQuickItem* entries = findItem(menu, QStringLiteral("menuEntries"));
        QQuickItem* entry = textItem(menu, last);
        QVERIFY(entries && entry && entry->parentItem());
        const qreal contentHeight = entries->property("contentHeight").toReal();
        if (path == manyScenesPath())
            QVERIFY2(contentHeight > entries->height(),
                     qPrintable(QStringLiteral("%1 scenes (%2 high) fit in a list %3 high")
                                    .arg(ManyScenes)
                                    .arg(contentHeight)
                                    .arg(entries->height())));
        const auto inSight = [&] {
            const QRectF view = entries->mapRectToScene(QRectF(0, 0, entries->width(), entries->height()));
            QQuickItem* row = entry->parentItem();
            return view.adjusted(-0.5, -0.5, 0.5, 0.5).contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
        };
        if (contentHeight > entries->height()) {
            QVERIFY(entries->property("interactive").toBool());
            // The wheel turned over the list, notch by notch, until the last scene shows whole.
            const QPointF over = WidgetScene::centreOf(entries);
            QElapsedTimer clock;
            clock.start();
            for (int notch = 0; notch < 200 && !inSight(); ++notch) {
                QWheelEvent wheel(over, w.frame()->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                // Flickable measures the wheel's speed from the events' times, as the platform stamps them.
                wheel.setTimestamp(quint64(clock.elapsed()) + 1);
                QGuiApplication::sendEvent(w.frame(), &wheel);
                QTest::qWait(20);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!entries->property("moving").toBool(), Patience);
            QVERIFY2(inSight(), qPrintable(QStringLiteral("the wheel did not bring \"%1\" into sight").arg(last)));
            const QString fault = rowUncovered(w, menu);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        w.click(entry->parentItem());
        QCOMPARE(w.model()->getInterfaceProperty("sceneTitle").toString(), last);
        QVERIFY(!VModeManager::instance()->getObject());
    }

    // The bottom row shows which page is shown, whatever the number of pages: a dot a page while they fit
    // between the arrows, else the page's number out of the total; nothing of it runs under an arrow or off
    // the row. Real clicks on the arrows turn the page, round from the first to the last, and the row follows.
    void pageShownInTheBottomRow_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("dots");        // a dot a page is shown, else "n / N" and no dot
        QTest::addColumn<bool>("mostThatFit"); // one dot more would come closer to an arrow than the dots' gap
        // The examples' row leaves 222 px between its arrows: 21 dots of 6 px, 4 apart, with a gap clear of
        // each arrow.
        QTest::newRow("1 page") << 1 << true << false;
        QTest::newRow("2 pages") << 2 << true << false;
        QTest::newRow("21 pages, the most dots that fit") << 21 << true << true;
        QTest::newRow("22 pages, one more") << 22 << false << false;
        QTest::newRow("25 pages, as many dots would reach under the arrows") << 25 << false << false;
        QTest::newRow("60 pages") << 60 << false << false;
    }
    void pageShownInTheBottomRow()
    {
        QFETCH(int, pages);
        QFETCH(bool, dots);
        QFETCH(bool, mostThatFit);
        const QString path = m_dir.filePath(QStringLiteral("Pages%1.cpf").arg(pages));
        QVERIFY(DesignWriter::writeFile(path, manyPagesDesign(pages)));
        Window w(path);
        QVERIFY(w.ready);
        QCOMPARE(w.size(), QStringLiteral("282 x 501"));
        QQuickItem* left = w.named(QStringLiteral("leftArrow"));
        QQuickItem* right = w.named(QStringLiteral("rightArrow"));
        QVERIFY(left && right);

        QString fault;
        const auto shows = [&](int index) {
            if (w.model()->getInterfaceProperty("pageIndex").toInt() != index) {
                fault = QStringLiteral("page %1 is shown, not page %2")
                            .arg(w.model()->getInterfaceProperty("pageIndex").toInt() + 1)
                            .arg(index + 1);
                return false;
            }
            // The dots are laid out when the scene next polishes them.
            fault = pageShownFault(w, index, pages);
            if (!fault.isEmpty())
                return false;
            // A dot a page, or else the page's number with no dot beside it: never both, never the other.
            const int dotCount = int(shownDots(w).size());
            QQuickItem* number = w.named(QStringLiteral("pageNumber"));
            const QString text = number && number->isVisible() ? number->property("text").toString() : QString();
            if (dots && (dotCount != pages || !text.isEmpty()))
                fault = QStringLiteral("%1 dots and the text \"%2\" for %3 pages, not a dot a page alone")
                            .arg(dotCount)
                            .arg(text)
                            .arg(pages);
            else if (!dots && (dotCount != 0 || text != QStringLiteral("%1 / %2").arg(index + 1).arg(pages)))
                fault = QStringLiteral("%1 dots and the text \"%2\" for %3 pages, not \"%4 / %3\" alone")
                            .arg(dotCount)
                            .arg(text)
                            .arg(pages)
                            .arg(index + 1);
            return fault.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shows(0), qPrintable(fault), Patience);
        if (dots) {
            const QList<QQuickItem*> shown = shownDots(w);
            QCOMPARE(shown.size(), pages);
            if (mostThatFit) {
                const qreal room = sceneRect(right).left() - sceneRect(left).right();
                const qreal dot = shown[0]->width();
                const qreal gap = sceneRect(shown[1]).left() - sceneRect(shown[0]).right();
                QVERIFY2((pages + 1) * (dot + gap) + gap > room,
                         qPrintable(QStringLiteral("%1 dots of %2 px, %3 apart, fit in %4 px between the arrows")
                                        .arg(pages + 1)
                                        .arg(dot)
                                        .arg(gap)
                                        .arg(room)));
            }
        }

        // Forward one page, back to the first, and back once more: round to the last page.
        const int second = pages > 1 ? 1 : 0;
        w.click(right);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(second), qPrintable(fault), Patience);
        w.click(left);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(0), qPrintable(fault), Patience);
        w.click(left);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(pages - 1), qPrintable(fault), Patience);
    }

    // The About box and the proxy dialog over every page: each text painted on top and whole; the About box
    // centred on the canvas. A click on the About text closes it; OK in the proxy dialog of the design with an
    // amplifier stores its address, and the others offer none.
    void dialogsOverEveryPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("entry");
        for (const QString& path : designs()) {
            for (const QString& entry : {AboutEntry, ProxyEntry})
                QTest::addRow("%s, %s", qPrintable(QFileInfo(path).fileName()), qPrintable(entry)) << path << entry;
        }
    }
    void dialogsOverEveryPage()
    {
        QFETCH(QString, path);
        QFETCH(QString, entry);
        Window w(path);
        QVERIFY(w.ready);
        MQmlInterface* intrf = w.frame()->getInterface();
        intrf->setKvexPcIp(QStringLiteral("198.51.100.20"));
        QQuickItem* menu = w.openSetupMenu();
        QVERIFY(menu);
        QQuickItem* text = textItem(menu, entry);
        QVERIFY(text && text->parentItem());
        w.click(text->parentItem());
        const bool about = entry == AboutEntry;
        QPointer<QQuickItem> box = w.shownBox(about ? QStringLiteral("aboutBox") : QStringLiteral("proxyBox"));
        QVERIFY(box);

        const QStringList faults = w.onEveryPage([&] { return coverFault(w.root(), box); });
        QVERIFY2(faults.isEmpty(), qPrintable(w.size() + ": " + faults.join(QLatin1String("; "))));

        if (about) {
            QQuickItem* canvas = w.named(QStringLiteral("QmlCanvas"));
            QVERIFY(canvas);
            const QRectF canvasRect = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height()));
            QCOMPARE(box->mapRectToScene(QRectF(0, 0, box->width(), box->height())), canvasRect);
            QQuickItem* version = textItem(box, intrf->getVersionText());
            QVERIFY(version);
            const QPointF centre = version->mapToScene(QPointF(version->width() / 2, version->height() / 2));
            QVERIFY2(qAbs(centre.x() - canvasRect.center().x()) <= 1 && qAbs(centre.y() - canvasRect.center().y()) <= 1,
                     qPrintable(QStringLiteral("the text's centre (%1, %2) is not the canvas' (%3, %4)")
                                    .arg(centre.x())
                                    .arg(centre.y())
                                    .arg(canvasRect.center().x())
                                    .arg(canvasRect.center().y())));
            w.click(version);
            QTRY_VERIFY_WITH_TIMEOUT(!box, Patience);
        } else if (path == amplifierPath()) {
            QQuickItem* address = findItem(box, QStringLiteral("proxyAddress"));
            QVERIFY(address && address->isVisible());
            address->setProperty("text", QStringLiteral("198.51.100.7"));
            QQuickItem* ok = textItem(box, QStringLiteral("OK"));
            QVERIFY(ok && ok->parentItem());
            w.click(ok->parentItem());
            QTRY_VERIFY_WITH_TIMEOUT(!box, Patience);
            QCOMPARE(intrf->getKvexPcIp(), QStringLiteral("198.51.100.7"));
        } else {
            // A design without an amplifier has no proxy address to store: the dialog says so, and Close closes it.
            QQuickItem* info = findItem(box, QStringLiteral("proxyInfo"));
            QVERIFY(info);
            QCOMPARE(info->property("text").toString(), QStringLiteral("This design does not use KVEX."));
            QQuickItem* address = findItem(box, QStringLiteral("proxyAddress"));
            QVERIFY(address && !address->isVisible());
            QVERIFY(!textItem(box, QStringLiteral("OK")));
            QQuickItem* close = textItem(box, QStringLiteral("Close"));
            QVERIFY(close && close->parentItem());
            w.click(close->parentItem());
            QTRY_VERIFY_WITH_TIMEOUT(!box, Patience);
            QCOMPARE(intrf->getKvexPcIp(), QStringLiteral("198.51.100.20"));
        }
    }

    // The KVEX Proxy dialog says what the open design has, whatever was opened before, also after a restart
    // with the same settings: a design without an amplifier, and no design, do not use the line; a design with
    // one shows its proxy before it goes online too. Online, each design writes its proxy into the settings:
    // a design with an amplifier as it always has, before the others and after them; one without says that it
    // has none.
    void proxyDialogSaysWhatTheOpenDesignHas()
    {
        USettings::proxyStore()->clear();
        const QString amplifier = amplifierPath();
        const QString noRoute = QStringLiteral("There is no KVEX Proxy configured for VLD or RTC.");
        const QString noKvex = QStringLiteral("This design does not use KVEX.");
        // The keys a design writes when it goes online: whether it has an amplifier, the proxy kind, the message.
        const auto stored = [] {
            auto store = USettings::proxyStore();
            return QStringList{store->value(QStringLiteral("isDesignHasKvex")).toString(),
                               store->value(QStringLiteral("proxyType")).toString(),
                               store->value(QStringLiteral("proxyInfo")).toString()}
                .join(QLatin1String(" | "));
        };
        const auto online = [](Window& w) {
            w.window.toggleConnection();
            Window::settle();
            return w.model()->getOnline();
        };

        QStringList shown;
        QStringList keys;
        auto w = std::make_unique<Window>(amplifier);
        QVERIFY(w->ready);
        QVERIFY(online(*w));
        shown << "AmpDemo: " + w->proxyDialogShows();
        keys << "AmpDemo: " + stored();
        QVERIFY(w->window.openDesign(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        QVERIFY(online(*w));
        shown << "Demo: " + w->proxyDialogShows();
        keys << "Demo: " + stored();
        // Closed, then the program starts again with the same settings and nothing open; twice, after each.
        const auto closeAndRestart = [&](const QString& after) {
            w->window.resetVC();
            Window::settle();
            shown << "nothing open after " + after + ": " + w->proxyDialogShows();
            w.reset();
            Window::settle();
            w = std::make_unique<Window>();
            shown << "restarted after " + after + ": "
                         + (w->ready ? w->proxyDialogShows() : QStringLiteral("(no window)"));
        };
        closeAndRestart(QStringLiteral("Demo"));
        QVERIFY(w->window.openDesign(amplifier));
        Window::settle();
        shown << "AmpDemo again, offline: " + w->proxyDialogShows();
        QVERIFY(online(*w));
        shown << "AmpDemo again, online: " + w->proxyDialogShows();
        keys << "AmpDemo again: " + stored();
        closeAndRestart(QStringLiteral("AmpDemo"));

        const QString offersAddress = noRoute + QStringLiteral(" [address] [OK]");
        QCOMPARE(shown, QStringList({"AmpDemo: " + offersAddress, "Demo: " + noKvex,
                                     "nothing open after Demo: " + noKvex, "restarted after Demo: " + noKvex,
                                     "AmpDemo again, offline: " + offersAddress,
                                     "AmpDemo again, online: " + offersAddress,
                                     "nothing open after AmpDemo: " + noKvex, "restarted after AmpDemo: " + noKvex}));
        const QString amplifierKeys = "true | none | " + noRoute;
        QCOMPARE(keys, QStringList({"AmpDemo: " + amplifierKeys, "Demo: false | rtc | " + noKvex,
                                    "AmpDemo again: " + amplifierKeys}));
    }

    // Holding the setup menu's title clears this computer's proxy settings, and the KVEX Proxy dialog then says
    // so, with no address to type, until the amplifier's proxy decision writes them again (the design goes
    // online), a design is opened (which it describes again) or the program starts again (with nothing open,
    // then with the design open). Held while online, the message stays: the decision has already run.
    void proxyDialogAfterTheHold()
    {
        USettings::proxyStore()->clear();
        // The design's amplifier answers on the loopback, so that going online runs as against a real one.
        KvexAmpSimulator amp;
        QVERIFY(amp.listen());
        IKvexEndpoint::setPortOverride(amp.port());
        const auto defaultPort = qScopeGuard([] { IKvexEndpoint::setPortOverride(0); });
        const QString amplifier = amplifierPath();
        const QString cleared =
            QStringLiteral("Proxy Info has been cleared. Restart VLR to reload data from the VLD configuration.");
        const QString offersAddress = QStringLiteral("There is no KVEX Proxy configured for VLD or RTC. [address] [OK]");
        const QString noKvex = QStringLiteral("This design does not use KVEX.");
        // The title pressed and held, as the user does, until the menu closes.
        const auto hold = [](Window& w) {
            QQuickItem* menu = w.openSetupMenu();
            QQuickItem* title = menu ? findItem(menu, QStringLiteral("menuTitle")) : nullptr;
            // Pressed where the scene shows the title, once the menu's column has placed it above the entries.
            const auto onTitle = [&] {
                QQuickItem* top = ScenePaint::topmostAt(w.root(), WidgetScene::centreOf(title));
                return top == title || title->isAncestorOf(top);
            };
            if (!title || !QTest::qWaitFor(onTitle, Patience))
                return false;
            const QPoint centre = WidgetScene::centreOf(title);
            QTest::mousePress(w.frame(), Qt::LeftButton, Qt::NoModifier, centre);
            const bool closed = QTest::qWaitFor([menu] { return !menu->isVisible(); }, Patience * 2);
            QTest::mouseRelease(w.frame(), Qt::LeftButton, Qt::NoModifier, centre);
            return closed;
        };

        QStringList shown;
        auto w = std::make_unique<Window>(amplifier);
        QVERIFY(w->ready);
        shown << "AmpDemo: " + w->proxyDialogShows();
        QVERIFY(hold(*w));
        shown << "AmpDemo, held: " + w->proxyDialogShows();
        w->window.toggleConnection();
        Window::settle();
        QVERIFY(w->model()->getOnline());
        shown << "AmpDemo, held, went online after: " + w->proxyDialogShows();
        QVERIFY(hold(*w));
        shown << "AmpDemo online, held: " + w->proxyDialogShows();
        QVERIFY(w->window.openDesign(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz")));
        Window::settle();
        shown << "Demo opened after: " + w->proxyDialogShows();
        QVERIFY(hold(*w));
        shown << "Demo, held: " + w->proxyDialogShows();
        QVERIFY(w->window.openDesign(amplifier));
        Window::settle();
        shown << "AmpDemo opened after: " + w->proxyDialogShows();
        QVERIFY(hold(*w));
        // The program starts again with the settings the hold left.
        w.reset();
        Window::settle();
        w = std::make_unique<Window>();
        QVERIFY(w->ready);
        shown << "restarted: " + w->proxyDialogShows();
        QVERIFY(w->window.openDesign(amplifier));
        Window::settle();
        shown << "restarted, AmpDemo: " + w->proxyDialogShows();

        const QStringList expected = {"AmpDemo: " + offersAddress,
                                      "AmpDemo, held: " + cleared,
                                      "AmpDemo, held, went online after: " + offersAddress,
                                      "AmpDemo online, held: " + cleared,
                                      "Demo opened after: " + noKvex,
                                      "Demo, held: " + cleared,
                                      "AmpDemo opened after: " + offersAddress,
                                      "restarted: " + noKvex,
                                      "restarted, AmpDemo: " + offersAddress};
        QCOMPARE(shown, expected);
    }

    // The model's message box of a system command, over every page; its button closes it with a real click.
    void systemMessageOverEveryPage_data() { addDesignRows(); }
    void systemMessageOverEveryPage()
    {
        QFETCH(QString, path);
        Window w(path);
        QVERIFY(w.ready);
        QStringList faults;
        bool clicked = false;
        bool cancelled = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
            if (!dialog)
                return;
            watch.stop();
            faults = w.onEveryPage([&] { return coverFault(w.root(), dialog); });
            QQuickItem* button = findItem(dialog, QStringLiteral("button"));
            if (button) {
                w.click(button);
                clicked = true;
            }
        });
        // However the dialog goes, the test goes on.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            cancelled = true;
            VModeManager::instance()->cancelObject();
        });
        watch.start();
        guard.start(Patience * 4);
        QVERIFY(w.frame()->getInterface()->postCommand(QStringLiteral("system"), StatusEntry));
        QVERIFY(!cancelled);
        QVERIFY2(faults.isEmpty(), qPrintable(w.size() + ": " + faults.join(QLatin1String("; "))));
        QVERIFY(clicked);
        QVERIFY(!VModeManager::instance()->getObject());
    }

    // The overlays a control opens, at the examples' window size: a drop list's pop-up and a setup button's
    // menu (the button sits at the foot of the page), painted over the panel and the rows; a click on an
    // entry runs it.
    void controlOverlays_data()
    {
        QTest::addColumn<bool>("dropList");
        QTest::newRow("a drop list's pop-up") << true;
        QTest::newRow("a setup button's menu") << false;
    }
    void controlOverlays()
    {
        QFETCH(bool, dropList);
        QString exampleSize;
        {
            Window example(examples().constFirst());
            QVERIFY(example.ready);
            exampleSize = example.size();
        }
        Window w(controlsPath());
        QVERIFY(w.ready);
        QCOMPARE(w.size(), exampleSize);
        QQuickItem* control = w.control(dropList);
        QVERIFY(control && control->isVisible());
        w.click(control);

        QQuickItem* overlay = dropList ? qobject_cast<QQuickItem*>(VModeManager::instance()->getObject())
                                       : control->findChild<QQuickItem*>(QStringLiteral("setupMenu"));
        QVERIFY(overlay);
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible() && textItem(overlay, dropList ? "High" : StatusEntry), Patience);
        QVERIFY(dropList || laidOut(overlay));
        const QString fault = coverFault(w.root(), overlay);
        QVERIFY2(fault.isEmpty(), qPrintable(w.size() + ": " + fault));

        if (dropList) {
            // The pop-up darkens the whole scene, the rows too.
            for (const QString& row : {QStringLiteral("toolBar"), QStringLiteral("statusBar")}) {
                QQuickItem* item = w.named(row);
                QVERIFY(item);
                QQuickItem* top = ScenePaint::topmostAt(w.root(), WidgetScene::centreOf(item));
                QVERIFY2(top == overlay || overlay->isAncestorOf(top), qPrintable(row + ": " + ScenePaint::describe(top)));
            }
            QQuickItem* entry = textItem(overlay, QStringLiteral("High"));
            QVERIFY(entry);
            w.click(entry);
            QCOMPARE(control->property("currentText").toString(), QStringLiteral("High"));
            QVERIFY(!VModeManager::instance()->getObject());
            return;
        }
        // The button sits at the foot of the control area, with no room below it: its menu opens above it,
        // leaving it in sight.
        QQuickItem* list = findItem(overlay, QStringLiteral("menuList"));
        QVERIFY(list);
        const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF buttonRect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        QVERIFY2(!listRect.intersects(buttonRect),
                 qPrintable(QStringLiteral("the menu (top %1, bottom %2) lies over the button (top %3, bottom %4)")
                                .arg(listRect.top())
                                .arg(listRect.bottom())
                                .arg(buttonRect.top())
                                .arg(buttonRect.bottom())));
        // The entry's command shows the model's message box once the click is over.
        QString shown;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            QObject* dialog = VModeManager::instance()->getObject();
            if (!dialog || dialog == overlay)
                return;
            watch.stop();
            shown = dialog->property("title").toString();
            VModeManager::instance()->cancelObject();
        });
        watch.start();
        QQuickItem* entry = textItem(overlay, StatusEntry);
        QVERIFY(entry && entry->parentItem());
        w.click(entry->parentItem());
        QTRY_COMPARE_WITH_TIMEOUT(shown, StatusEntry, Patience);
    }

    // The setup menu closes as menus do, without running an entry, and the click that closes it reaches
    // nothing below.
    void setupMenuCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("control"); // what of the window's own was used while the menu showed
        QTest::newRow("Escape") << "escape" << "nothing";
        QTest::newRow("a click outside it") << "outside" << "nothing";
        QTest::newRow("a second click on its button") << "button" << "nothing";
        for (const QString& control : DesignWindow::useWindowControlRows())
            QTest::addRow("Escape after %s", qPrintable(control)) << "escape" << control;
    }
    void setupMenuCloses()
    {
        QFETCH(QString, how);
        QFETCH(QString, control);
        Window w(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz"));
        QVERIFY(w.ready);
        QQuickItem* title = w.named(QStringLiteral("sceneTitle"));
        QVERIFY(title);
        const QString scene = title->property("text").toString();
        const int page = w.model()->getInterfaceProperty("pageIndex").toInt();
        QQuickItem* right = w.named(QStringLiteral("rightArrow"));
        QQuickItem* button = w.named(QStringLiteral("setupButton"));
        QQuickItem* about = w.named(QStringLiteral("aboutBox"));
        QQuickItem* proxy = w.named(QStringLiteral("proxyBox"));
        QVERIFY(right && button && about && proxy);
        // The scene has the keyboard, as the platform gives it with the user's click on the button.
        w.frame()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(w.frame()), Patience);
        QQuickItem* menu = w.openSetupMenu();
        QVERIFY(menu);
        // Wherever the window's own menus and bars left the keyboard in the window, the next key is the panel's.
        const QString used = DesignWindow::useWindowControl(w.window, control);
        QVERIFY2(used.isEmpty(), qPrintable(used));

        if (how == QLatin1String("escape"))
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            w.click(right); // the next page's arrow, beside the menu
        else
            w.click(button);

        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), Patience);
        // Nothing ran: no box, no dialog, no other page.
        QTest::qWait(100);
        QVERIFY(!menu->isVisible());
        QVERIFY(m_dialogs->requests.isEmpty());
        QVERIFY(!about->property("item").value<QObject*>());
        QVERIFY(!proxy->property("item").value<QObject*>());
        QVERIFY(!VModeManager::instance()->getObject());
        QCOMPARE(title->property("text").toString(), scene);
        QCOMPARE(w.model()->getInterfaceProperty("pageIndex").toInt(), page);
    }

    // A dialog of the program's that closes while it holds the keyboard gives it back to the panel: on this platform,
    // as on X without a window manager, nothing else gives it to any window.
    void keysComeBackAfterADialog()
    {
        Window w(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz"));
        QVERIFY(w.ready);
        w.frame()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(w.frame()), Patience);
        const QString send = QStringLiteral("Tools > Send to Mobile Device..., cancelled with Escape");
        const QString used = DesignWindow::useWindowControl(w.window, send);
        QVERIFY2(used.isEmpty(), qPrintable(used));
        QTRY_COMPARE_WITH_TIMEOUT(w.keyboard(), QStringLiteral("the panel"), Patience);
    }

    // While another program has the keyboard, nothing of this program's takes it back: not a menu of the window
    // that closes (the user went to the other program while it was open), not a scene the panel changes to.
    void keyboardStaysWithAnotherProgram_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a menu of the window closes") << "menu";
        QTest::newRow("the panel shows another scene") << "scene";
    }
    void keyboardStaysWithAnotherProgram()
    {
        QFETCH(QString, change);
        Window w(QStringLiteral(VLR_EXAMPLES_DIR "/Demo.cpz"));
        QVERIFY(w.ready);
        w.frame()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(w.frame()), Patience);
        QMenu* file = w.window.menuBar()->actions().value(0)->menu();
        QVERIFY(file);
        if (change == QLatin1String("menu")) {
            QMenuBar* bar = w.window.menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activePopupWidget(), file, Patience);
        }
        // Another program takes the keyboard; on this platform a window of the test's own stands in for it.
        QWindow other;
        other.resize(120, 80);
        other.show();
        other.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &other, Patience);

        if (change == QLatin1String("menu"))
            file->hide();
        else
            w.model()->selectScene(1);
        QTest::qWait(200);
        QCOMPARE(QGuiApplication::focusWindow(), &other);
    }

    // Every overlay closes as its Close or a click beside it does when the user presses Escape: the menus
    // hide, a drop list's pop-up reports a cancel (-1), the About box and the proxy dialog go (the latter over
    // the design with an amplifier, where it offers an address that must not be stored). A control's
    // menu is laid over the whole canvas, so a click on the top row's setup button or on the row itself only
    // closes it: no second menu opens. Nothing runs, nothing is sent or stored.
    void overlayCloses_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("control"); // what of the window's own was used while the overlay showed
        for (const char* overlay : {"the scene menu", "a setup button's menu", "a drop list's pop-up", "the About box",
                                    "the KVEX Proxy dialog"})
            QTest::addRow("%s, Escape", overlay) << overlay << "escape" << "nothing";
        QTest::newRow("the KVEX Proxy dialog, Escape in the address field")
            << "the KVEX Proxy dialog" << "escapeInField" << "nothing";
        for (const QString& control : DesignWindow::useWindowControlRows()) {
            QTest::addRow("the KVEX Proxy dialog, Escape after %s", qPrintable(control))
                << "the KVEX Proxy dialog" << "escape" << control;
        }
        for (const char* overlay : {"a setup button's menu", "a drop list's pop-up"}) {
            QTest::addRow("%s, a click on the setup button", overlay) << overlay << "setupButton" << "nothing";
            QTest::addRow("%s, a click on the tool bar", overlay) << overlay << "toolBar" << "nothing";
        }
    }
    void overlayCloses()
    {
        QFETCH(QString, overlay);
        QFETCH(QString, how);
        QFETCH(QString, control);
        // The proxy dialog offers its address field only for a design with an amplifier.
        const bool proxyDialog = overlay == QLatin1String("the KVEX Proxy dialog");
        Window w(proxyDialog ? amplifierPath() : controlsPath());
        QVERIFY(w.ready);
        MQmlInterface* intrf = w.frame()->getInterface();
        intrf->setKvexPcIp(QStringLiteral("198.51.100.20"));
        QQuickItem* setupMenu = w.named(QStringLiteral("setupMenu"));
        QQuickItem* about = w.named(QStringLiteral("aboutBox"));
        QQuickItem* proxy = w.named(QStringLiteral("proxyBox"));
        QVERIFY(setupMenu && about && proxy);
        // The scene has the keyboard, as the platform gives it with the user's click that opens the overlay.
        w.frame()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(w.frame()), Patience);

        QQuickItem* dropList = w.control(true);
        QVERIFY(dropList || proxyDialog);
        if (overlay == QLatin1String("a drop list's pop-up")) {
            // An entry chosen before, so that the pop-up opens with it highlighted: a cancel reports -1, not
            // the entry shown.
            w.click(dropList);
            QPointer<QQuickItem> popup = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
            QVERIFY(popup);
            QQuickItem* entry = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((entry = textItem(popup, QStringLiteral("Low"))) != nullptr, Patience);
            w.click(entry);
            QTRY_VERIFY_WITH_TIMEOUT(!popup, Patience);
            QCOMPARE(dropList->property("currentText").toString(), QStringLiteral("Low"));
        }
        const QString shownEntry = dropList ? dropList->property("currentText").toString() : QString();

        // Opened as the user opens it; a menu is closed once hidden, a pop-up or a dialog once gone.
        QPointer<QQuickItem> shown;
        bool isMenu = false;
        std::unique_ptr<QSignalSpy> choices;
        if (overlay == QLatin1String("the scene menu")) {
            QQuickItem* title = w.named(QStringLiteral("sceneTitle"));
            QVERIFY(title);
            w.click(title);
            shown = w.named(QStringLiteral("sceneMenu"));
            isMenu = true;
        } else if (overlay == QLatin1String("a setup button's menu")) {
            QQuickItem* button = w.control(false);
            QVERIFY(button);
            w.click(button);
            shown = button->findChild<QQuickItem*>(QStringLiteral("setupMenu"));
            isMenu = true;
        } else if (overlay == QLatin1String("a drop list's pop-up")) {
            w.click(dropList);
            shown = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
            QVERIFY(shown);
            choices = std::make_unique<QSignalSpy>(shown.data(), SIGNAL(listClick(int)));
        } else {
            const bool isAbout = overlay == QLatin1String("the About box");
            QQuickItem* menu = w.openSetupMenu();
            QVERIFY(menu);
            QQuickItem* text = textItem(menu, isAbout ? AboutEntry : ProxyEntry);
            QVERIFY(text && text->parentItem());
            w.click(text->parentItem());
            shown = w.shownBox(isAbout ? QStringLiteral("aboutBox") : QStringLiteral("proxyBox"));
            QVERIFY(shown);
            if (!isAbout) {
                QQuickItem* address = findItem(shown, QStringLiteral("proxyAddress"));
                QVERIFY(address && address->isVisible());
                address->setProperty("text", QStringLiteral("198.51.100.7"));
            }
        }
        QVERIFY(shown);
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), Patience);
        QPointer<QQuickItem> overlayItem = shown;
        const auto closed = [&] { return !overlayItem || (isMenu && !overlayItem->isVisible()); };
        // Wherever the window's own menus and bars left the keyboard in the window, the next key is the panel's.
        const QString used = DesignWindow::useWindowControl(w.window, control);
        QVERIFY2(used.isEmpty(), qPrintable(used));

        if (how.startsWith(QLatin1String("escape"))) {
            if (how == QLatin1String("escapeInField")) {
                QQuickItem* address = findItem(shown, QStringLiteral("proxyAddress"));
                QVERIFY(address);
                w.click(address);
                QTRY_VERIFY_WITH_TIMEOUT(address->hasActiveFocus(), Patience);
            }
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        } else {
            QQuickItem* target = w.named(how);
            QVERIFY(target);
            w.click(target);
        }

        QTRY_VERIFY2_WITH_TIMEOUT(closed(),
                                  qPrintable(overlay + " is still open"
                                             + (setupMenu->isVisible() ? ", the setup menu open beside it" : "")),
                                  Patience);
        // Nothing else opened or ran.
        QTest::qWait(100);
        QVERIFY(closed());
        QVERIFY(!setupMenu->isVisible());
        QVERIFY(m_dialogs->requests.isEmpty());
        QVERIFY(!about->property("item").value<QObject*>());
        QVERIFY(!proxy->property("item").value<QObject*>());
        QVERIFY(!VModeManager::instance()->getObject());
        QCOMPARE(intrf->getKvexPcIp(), QStringLiteral("198.51.100.20"));
        if (dropList)
            QCOMPARE(dropList->property("currentText").toString(), shownEntry);
        if (choices) {
            QCOMPARE(choices->size(), 1);
            QCOMPARE(choices->at(0).at(0).toInt(), -1);
        }
    }

    // The model's message dialogs that a setup button's menu opens in the panel close on Escape as on OK:
    // nothing else opens or runs. The dialog waits in a loop of its own, so the key is pressed from inside it;
    // a dialog that stays is ended there after a while, so that the test goes on to report it.
    void messageDialogCloses_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("how");
        for (const QString& entry : {ProjectEntry, StatusEntry}) {
            QTest::addRow("%s, Escape", qPrintable(entry)) << entry << "escape";
            QTest::addRow("%s, OK", qPrintable(entry)) << entry << "ok";
        }
    }
    void messageDialogCloses()
    {
        QFETCH(QString, entry);
        QFETCH(QString, how);
        Window w(controlsPath());
        QVERIFY(w.ready);
        w.frame()->requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(w.frame()), Patience);
        QQuickItem* button = w.control(false);
        QVERIFY(button);
        w.click(button);
        QQuickItem* menu = button->findChild<QQuickItem*>(QStringLiteral("setupMenu"));
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible() && textItem(menu, entry), Patience);
        QVERIFY(laidOut(menu));

        QString title;
        QString pressed;
        bool endedByTheTest = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            endedByTheTest = true;
            VModeManager::instance()->cancelObject();
        });
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QQuickItem*>(VModeManager::instance()->getObject());
            if (!dialog || dialog == menu || !dialog->isVisible())
                return;
            watch.stop();
            title = dialog->property("title").toString();
            if (how == QLatin1String("escape")) {
                QTest::keyClick(w.frame(), Qt::Key_Escape);
                pressed = QStringLiteral("Escape");
            } else if (QQuickItem* ok = findItem(dialog, QStringLiteral("button"))) {
                w.click(ok);
                pressed = QStringLiteral("OK");
            }
            guard.start(Patience);
        });
        watch.start();
        QQuickItem* text = textItem(menu, entry);
        QVERIFY(text && text->parentItem());
        w.click(text->parentItem());

        QTRY_VERIFY_WITH_TIMEOUT(!pressed.isEmpty() && !VModeManager::instance()->getObject(), Patience * 3);
        QCOMPARE(title, entry);
        QVERIFY2(!endedByTheTest, qPrintable(entry + " was still open " + QString::number(Patience) + " ms after "
                                             + pressed));
        // Nothing else opened or ran.
        QTest::qWait(100);
        QVERIFY(!VModeManager::instance()->getObject());
        QVERIFY(!menu->isVisible());
        QVERIFY(m_dialogs->requests.isEmpty());
    }
};

VLR_TEST_MAIN(TstOverlays)
#include "tst_overlays.moc"
