// The dashboard in the application: a design with two loudspeaker arrays, online against loopback arrays;
// a click on the tool bar's dashboard icon opens it over the panels, and closing the design closes it
// before the arrays' chassis go.
#include "TestSupport.h"

#include "DesignWriter.h"
#include "MModel.h"
#include "MainWindow.h"
#include "UArchive.h"
#include "UDialogs.h"
#include "VQmlFrame.h"
#include "Vra60Simulator.h"

#include <QQuickItem>
#include <QTemporaryDir>

using namespace DesignWriter;

namespace {

constexpr int Patience = 20000;

QByteArray project(quint16 leftPort, quint16 rightPort)
{
    return QStringLiteral(R"xml(<ProjectInfo><Facility name="Hall"/></ProjectInfo>
<Nodes>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60 (Left)"/><Property name="label" value="Stage left"/><Property name="nodeID" value="2"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="serialPortNumber" value="%1"/>
</Node>
<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60 (Right)"/><Property name="label" value="Stage right"/><Property name="nodeID" value="3"/>
<Property name="ipAddress" value="127.0.0.1"/><Property name="serialPortNumber" value="%2"/>
</Node>
</Nodes>)xml")
        .arg(leftPort)
        .arg(rightPort)
        .toUtf8();
}

const QByteArray Panels = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ControlPanel>
<Version><Property name="attributes"><fileVersion>3.4</fileVersion></Property></Version>
<Canvas><Property name="attributes"><device>Desktop</device><size>22</size><aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor></Property></Canvas>
<Scenes><Scene name="Main"><Panels><Panel name="Page 1" type="complete"><Controls>
<Control name="Title" type="Label"><id>301</id><Property name="widget"><label><x>0</x><y>0</y><width>200</width><height>30</height><title>Hall</title></label></Property></Control>
</Controls></Panel></Panels></Scene></Scenes>
</ControlPanel>
)xml";

QQuickItem* findItem(QQuickItem* under, const QString& name)
{
    if (!under)
        return nullptr;
    if (under->objectName() == name && under->isVisible())
        return under;
    for (QQuickItem* child : under->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void click(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace

class TestDashboardApp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UDialogs::setHandler([](const UDialogs::Request&) { return QVariant(); });
    }
    void cleanup()
    {
        UDialogs::clearHandler();
        UArchive::instance()->clear();
    }

    void iconOpensTheDashboardAndClosingTheDesignClosesIt()
    {
        Vra60Simulator left;
        Vra60Simulator right;
        QVERIFY(left.listen());
        QVERIFY(right.listen());
        right.faultCode[1] = QStringLiteral("1102");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Hall.cpz"));
        QVERIFY(writeFile(path, archive({member("/Hall.vlp", projectFile(project(left.port(), right.port()))),
                                         member("/Hall.cpf", Panels)})));

        MainWindow window;
        window.setApplication(qApp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickWindow* scene = window.getFrame();
        QVERIFY(QTest::qWaitForWindowExposed(scene));
        window.resetVC();
        window.getModel()->openPanel(path);
        window.getModel()->selectScene(0);
        window.toggleConnection();
        QVERIFY(window.getModel()->getOnline());

        QQuickItem* icon = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((icon = findItem(scene->contentItem(), QStringLiteral("dashboardIcon"))), Patience);
        click(scene, icon);
        QQuickItem* root = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((root = findItem(scene->contentItem(), QStringLiteral("deviceStatusRoot"))), Patience);
        QTRY_COMPARE_WITH_TIMEOUT(findItem(root, QStringLiteral("countText"))->property("text").toString(),
                                  QString("2 arrays discovered"), Patience);
        // The time of the refresh shows once both arrays have answered (in the bar, or below it when narrow).
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, QStringLiteral("lastUpdated")) ||
                                     findItem(root, QStringLiteral("lastUpdatedBelow")),
                                 Patience);
        QCOMPARE(left.count("ARRAY"), 1);
        QCOMPARE(right.count("ARRAY"), 1);

        // Closing the design while the dashboard shows its arrays: the dashboard goes first.
        QPointer<QQuickItem> guard(root);
        window.resetVC();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }
};

VLR_TEST_MAIN(TestDashboardApp)
#include "tst_dashboard_app.moc"
