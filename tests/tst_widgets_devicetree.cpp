// What the fader and the button take from the device tree: the gain limits a node carries for the fader, and
// the metered members of an amplifier group.

#include "CAttributes.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HGroup.h"
#include "HRoot.h"
#include "HardwareFixtures.h"
#include "TestSupport.h"
#include "WButton.h"
#include "WSlider.h"

using namespace HardwareFixtures;

// Builds small device trees in memory and checks what the widgets read from them. One data-driven
// test hands a block to a fader and reads the gain limits back through an attribute record. The
// others assign members to an amplifier group by node ID, let the fader and the button collect
// them, and cover a group that has no chassis above it.
class TestWidgetsDeviceTree : public QObject
{
    Q_OBJECT

private slots:
    void gainLimits_data()
    {
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("key");
        QTest::addColumn<float>("maxLimit");
        QTest::addColumn<float>("minLimit");
        // The record's own limits before: maximum 0, minimum -40.
        const QString combiner = "title=Standard Room Combiner";
        QTest::newRow("room level") << QStringList{combiner, "level:12:-60"} << "" << 12.0f << -60.0f;
        QTest::newRow("tone band") << QStringList{"title=Tone EQ", "low:6:-6", "mid:3:-3"} << "mid" << 3.0f << -3.0f;
        // Maximum and minimum are both 5, which leaves no range, so the record must keep its own 0
        // and -40.
        QTest::newRow("equal numbers") << QStringList{combiner, "level:5:5"} << "" << 0.0f << -40.0f;
        // The same level property as in the first row, but under this title it must not reach the
        // record.
        QTest::newRow("no gain levels") << QStringList{"title=Gain", "level:12:-60"} << "" << 0.0f << -40.0f;
    }

    void gainLimits()
    {
        QFETCH(QStringList, properties);
        QFETCH(QString, key);
        QFETCH(float, maxLimit);
        QFETCH(float, minLimit);

        // Declared before the slider, so it outlives the widget that holds its address.
        HBlock node;
        applyProperties(&node, properties);
        CAttributes attributes;
        WSlider slider;
        slider.setNode(&node);
        // An empty key in a row means the setter is not called, so the slider's initial key is the
        // one tested.
        if (!key.isEmpty())
            slider.setGainKey(key);
        slider.getGainLimits(&attributes);
        QCOMPARE(attributes.getMaxLimit(), maxLimit);
        QCOMPARE(attributes.getMinLimit(), minLimit);
        // No result to compare: the call only has to return when there is no record to fill.
        slider.getGainLimits(nullptr);
    }

    void amplifierGroupMembers()
    {
        HRoot root;
        auto* amplifier = new HChassis;
        applyProperties(amplifier, {"title=KVEX990 (Hall)", "label=Hall", "nodeID=5", "deviceType=TRV-A1"});
        root.addNode(amplifier);
        QList<HBlock*> outputs;
        for (int id : {21, 22, 23}) {
            auto* output = new HBlock;
            amplifier->addNode(output);
            applyProperties(output, {"title=Amp Output", QString("nodeID=%1").arg(id)});
            amplifier->getMeteredNodeList()->append(output);
            outputs << output;
        }
        auto* group = new HGroup;
        amplifier->addNode(group);
        applyProperties(group, {"title=Group", "groupType=Level"});
        // Members must come out in the order of assignment, not of the outputs: 23 gives
        // outputs[2], then 21 gives outputs[0]. No output has ID 99, so two members remain.
        for (const char* target : {"23", "21", "99"})
            group->processAssignment(attributes({{"targetID", target}, {"targetProp", "level"}}), false);

        WSlider slider;
        slider.setNode(group);
        slider._loadKvexGroupNodes();
        QCOMPARE(slider.getKvexGroupNodes().size(), 2);
        QCOMPARE(slider.getKvexGroupNodes().at(0).data(), outputs[2]);
        QCOMPARE(slider.getKvexGroupNodes().at(1).data(), outputs[0]);

        WButton button;
        button.setNode(group);
        button._loadKvexGroupNodes();
        QCOMPARE(button.getKvexGroupNodes().size(), 2);

        // Not a group: nothing.
        WButton plain;
        plain.setNode(outputs[1]);
        plain._loadKvexGroupNodes();
        QVERIFY(plain.getKvexGroupNodes().isEmpty());
    }

    void groupWithoutChassis()
    {
        HGroup group;
        QList<QPointer<HNode>> nodes;
        // Expected messages are tried in the order they are registered, so the pattern takes the
        // first warning, whatever its text, and the second must match exactly. The test also fails
        // if either one never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
        QTest::ignoreMessage(QtWarningMsg, "Group has no chassis.");
        QVERIFY(!group.appendMeteredMembers(nodes));
        QVERIFY(nodes.isEmpty());
    }
};

VLR_TEST_MAIN(TestWidgetsDeviceTree)
#include "tst_widgets_devicetree.moc"
