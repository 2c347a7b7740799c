// Control attribute records and how transforms stay bound to them while the
// controls that share a transform come and go.

#include "TestSupport.h"
#include "tst_transforms_fakes.h"

#include "TChrL.h"
#include "TStrV.h"

#include <QRegularExpression>
#include <memory>

// Some tests fill a CAttributes directly through process() and its setters, some go through a
// FakeControl that has a node, and the last ones bind transforms to several controls and delete
// the parts in different orders. Objects that must outlive others are declared first or held by
// pointer, so the order of declarations matters.
class TestTransformAttributes : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void keys_data();
    void keys();
    void firstSectionNamesTheGroup();
    void actionsAccumulate();
    void formatPrecision_data();
    void formatPrecision();
    void channelLabelFromNode();
    void cardPinFromNode();
    void indexSetters();
    void transformLink();
    void precisionReachesTransform();

    void sharedTransformSurvivesEitherDeletionOrder_data();
    void sharedTransformSurvivesEitherDeletionOrder();
    void transformDeletedBeforeRecord();
};

void TestTransformAttributes::defaults()
{
    // A record that has processed no keys. Link 0 means no control and card pin -1 means no pin;
    // editing and polling are both allowed until a key says otherwise.
    CAttributes a;
    QCOMPARE(a.getAttributeType(), QString());
    QCOMPARE(a.getIndex1(), 0);
    QCOMPARE(a.getIndex2(), 0);
    QCOMPARE(a.getLink(), 0u);
    QCOMPARE(a.getMinLimit(), -40.0f);
    QCOMPARE(a.getMaxLimit(), 0.0f);
    QCOMPARE(a.getCardPin(), -1);
    QVERIFY(a.getEnableEdit());
    QVERIFY(!a.getDoNotPoll());
    QVERIFY(!a.getActionSet());
    QVERIFY(!a.getActionReset());
    QCOMPARE(a.getControl(), nullptr);
    QCOMPARE(a.getTransformLink(), nullptr);
}

void TestTransformAttributes::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Names an entry of the readings map in keys(), usually the key itself; "action" is read
    // through two separate flags.
    QTest::addColumn<QString>("field"); // which reading to check
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("index1") << "index1" << "3" << "index1" << QVariant(3);
    QTest::newRow("index1 not a number") << "index1" << "x" << "index1" << QVariant(0);
    QTest::newRow("keys are case-sensitive") << "Index1" << "3" << "index1" << QVariant(0);
    // Negative indexes are accepted as they stand, without being limited to 0.
    QTest::newRow("index2") << "index2" << "-2" << "index2" << QVariant(-2);
    QTest::newRow("link hex") << "link" << "0x10" << "link" << QVariant(16u);
    QTest::newRow("link decimal") << "link" << "16" << "link" << QVariant(16u);
    // Without the leading 0 the text is neither decimal nor marked as hexadecimal, so it reads as
    // 0, the value for no link.
    QTest::newRow("link without 0") << "link" << "x10" << "link" << QVariant(0u);
    QTest::newRow("link upper-case prefix") << "link" << "0X1F" << "link" << QVariant(0u);
    QTest::newRow("struct hex") << "struct" << "0x1F" << "struct" << QVariant(31u);
    QTest::newRow("struct") << "struct" << "8" << "struct" << QVariant(8u);
    QTest::newRow("field") << "field" << "0x2" << "field" << QVariant(2u);
    QTest::newRow("set kept as is") << "set" << " F,O ,T" << "set" << QVariant(" F,O ,T");
    QTest::newRow("format") << "format" << "nn.n" << "format" << QVariant("nn.n");
    QTest::newRow("units") << "units" << "pct" << "units" << QVariant("pct");
    QTest::newRow("transform") << "transform" << "grpV" << "transform" << QVariant("grpV");
    QTest::newRow("minimum") << "minimum" << "-60.5" << "minimum" << QVariant(-60.5f);
    // Text that is not a number gives 0 and does not fail the call.
    QTest::newRow("minimum not a number") << "minimum" << "low" << "minimum" << QVariant(0.0f);
    QTest::newRow("maximum") << "maximum" << "12" << "maximum" << QVariant(12.0f);
    QTest::newRow("step") << "step" << "0.5" << "step" << QVariant(0.5f);
    QTest::newRow("minLimit") << "minLimit" << "-20" << "minLimit" << QVariant(-20.0f);
    QTest::newRow("maxLimit") << "maxLimit" << "6" << "maxLimit" << QVariant(6.0f);
    QTest::newRow("enableEdit 0") << "enableEdit" << "0" << "enableEdit" << QVariant(false);
    // Flags are numbers: 0 is false and others, such as 2, are true.
    QTest::newRow("enableEdit 2") << "enableEdit" << "2" << "enableEdit" << QVariant(true);
    QTest::newRow("doNotPoll") << "doNotPoll" << "1" << "doNotPoll" << QVariant(true);
    QTest::newRow("doNotPoll 0") << "doNotPoll" << "0" << "doNotPoll" << QVariant(false);
    QTest::newRow("channelLabel") << "channelLabel" << "Mic 1" << "channelLabel" << QVariant("Mic 1");
    // A label this short is a request to look the text up in the control's node. With no control
    // there is nothing to ask, so the label stays empty.
    QTest::newRow("short channelLabel without node") << "channelLabel" << "M" << "channelLabel" << QVariant("");
    QTest::newRow("cardPin") << "cardPin" << "3" << "cardPin" << QVariant(3);
    QTest::newRow("cardPin -1 without node") << "cardPin" << "-1" << "cardPin" << QVariant(-1);
    QTest::newRow("callType") << "callType" << "VoIP" << "callType" << QVariant("VoIP");
    QTest::newRow("action SET") << "action" << "SET" << "actionSet" << QVariant(true);
    QTest::newRow("action set lower case") << "action" << "set" << "actionSet" << QVariant(false);
    QTest::newRow("action RESET") << "action" << "RESET" << "actionReset" << QVariant(true);
    // An unknown key is skipped: process() still returns true and, as checked here, the set stays
    // empty.
    QTest::newRow("unknown key") << "colour" << "red" << "set" << QVariant("");
}

void TestTransformAttributes::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    CAttributes a;
    QVERIFY(a.process(QStringLiteral("range"), key, value));

    // All getters are read after process() has run, and the row then picks one by name. The
    // unsigned getters match the 16u and 31u of the table.
    const QMap<QString, QVariant> readings = {
        {"index1", a.getIndex1()},
        {"index2", a.getIndex2()},
        {"link", a.getLink()},
        {"struct", a.getStruct()},
        {"field", a.getField()},
        {"set", a.getSet()},
        {"format", a.getFormat()},
        {"units", a.getUnits()},
        {"transform", a.getTransform()},
        {"minimum", a.getMinimum()},
        {"maximum", a.getMaximum()},
        {"step", a.getStep()},
        {"minLimit", a.getMinLimit()},
        {"maxLimit", a.getMaxLimit()},
        {"enableEdit", a.getEnableEdit()},
        {"doNotPoll", a.getDoNotPoll()},
        {"channelLabel", a.getChannelLabel()},
        {"cardPin", a.getCardPin()},
        {"callType", a.getCallType()},
        {"actionSet", a.getActionSet()},
        {"actionReset", a.getActionReset()},
    };
    // Catches a misspelt field name, which value() would otherwise turn into an invalid variant
    // and a puzzling comparison.
    QVERIFY2(readings.contains(field), qPrintable(field));
    QCOMPARE(readings.value(field), expected);
}

void TestTransformAttributes::firstSectionNamesTheGroup()
{
    CAttributes a;
    a.process(QStringLiteral("range"), QStringLiteral("index1"), QStringLiteral("1"));
    a.process(QStringLiteral("list"), QStringLiteral("index2"), QStringLiteral("2"));
    // The section of the first call gives the type; a later call with another section does not
    // replace it.
    QCOMPARE(a.getAttributeType(), QStringLiteral("range"));
}

void TestTransformAttributes::actionsAccumulate()
{
    CAttributes a;
    a.process("list", "action", "SET");
    a.process("list", "action", "RESET");
    // An unknown action sets no flag and clears none, so SET and RESET from the earlier calls both
    // remain.
    a.process("list", "action", "TOGGLE");
    QVERIFY(a.getActionSet());
    QVERIFY(a.getActionReset());
}

void TestTransformAttributes::formatPrecision_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("precision");

    QTest::newRow("no format") << "" << 0;
    QTest::newRow("no point") << "nn" << 0;
    QTest::newRow("one decimal") << "nn.n" << 1;
    QTest::newRow("two decimals") << "nn.nn" << 2;
    // The precision is the number of characters after the first point, with further points
    // included: ".n" after "n.n" leaves "n.n", which is 3.
    QTest::newRow("first point counts") << "n.n.n" << 3;
    QTest::newRow("trailing point") << "nn." << 0;
}

void TestTransformAttributes::formatPrecision()
{
    QFETCH(QString, format);
    QFETCH(int, precision);
    CAttributes a;
    // With no format at all, terminate() has to leave a precision of 0 by itself.
    if (!format.isEmpty())
        a.process("range", "format", format);
    a.terminate("range");
    QCOMPARE(a.getFormatPrecision(), precision);
}

void TestTransformAttributes::channelLabelFromNode()
{
    ChannelNode node;
    // The node counts channels from 0 while index1 counts from 1, so index1 = 2 leads to channel 1
    // and "Podium".
    node.labels = {QStringLiteral("Lectern"), QStringLiteral("Podium")};
    FakeControl control;
    control.node = &node;

    // A one-letter label asks the node for channel index1 - 1.
    control.set("index1", "2");
    // The lookup happens while this key is processed, so index1 has to be set before it.
    control.set("channelLabel", "x");
    QCOMPARE(control.attributes.getChannelLabel(), QStringLiteral("Podium"));
    QCOMPARE(node.askedChannel, 1);

    // A real label is kept as given.
    control.set("channelLabel", "Stage");
    QCOMPARE(control.attributes.getChannelLabel(), QStringLiteral("Stage"));

    // Before index1 arrives the node is asked for channel -1, and must cope.
    FakeControl early;
    early.node = &node;
    early.set("channelLabel", "");
    // index1 is still 0, and 0 - 1 gives -1. An empty label asks the node just as a one-letter
    // label does.
    QCOMPARE(node.askedChannel, -1);
    QCOMPARE(early.attributes.getChannelLabel(), QString());
}

void TestTransformAttributes::cardPinFromNode()
{
    ChannelNode node;
    node.pins = {5, 7};
    FakeControl control;
    control.node = &node;
    control.set("index1", "2");

    // A negative pin asks the node, again for channel index1 - 1: 2 - 1 = 1 selects the second
    // pin, 7.
    control.set("cardPin", "-1");
    QCOMPARE(control.attributes.getCardPin(), 7);
    QCOMPARE(node.askedChannel, 1);

    control.set("cardPin", "3");
    QCOMPARE(control.attributes.getCardPin(), 3);

    // No control: a negative pin changes nothing.
    CAttributes bare;
    // A pin of 0 or more is stored directly, with or without a control.
    bare.setCardPin(4);
    bare.setCardPin(-1);
    QCOMPARE(bare.getCardPin(), 4);
}

void TestTransformAttributes::indexSetters()
{
    CAttributes a;
    a.setIndex1(5);
    QCOMPARE(a.getIndex1(), 5);
    a.setIndex1(9); // only while still 0
    QCOMPARE(a.getIndex1(), 5);
    a.setIndex2(2);
    a.setIndex2(3);
    QCOMPARE(a.getIndex2(), 2);

    // Unlike the setters, the swap methods replace any value and return the old one, so a caller
    // can put it back afterwards. Swapping in 0 works too.
    QCOMPARE(a.swapIndex2(4), 2);
    QCOMPARE(a.getIndex2(), 4);
    QCOMPARE(a.swapIndex1(0), 5);
    QCOMPARE(a.getIndex1(), 0);
}

void TestTransformAttributes::transformLink()
{
    FakeControl zero(0), target(16), holder(30);
    // Declared after the controls, so the transforms are deleted first, while the records they are
    // bound to still exist.
    QScopedPointer<TTransform> t0(TTransformFactory::getTransform("bin8"));
    QScopedPointer<TTransform> t16(TTransformFactory::getTransform("bin8"));
    zero.bind(t0.data());
    target.bind(t16.data());

    // Link 0 names no control, even though one has the id 0.
    QCOMPARE(holder.attributes.getTransformLink(), nullptr);

    holder.set("link", "0x10");
    // 0x10 is 16, the id of the target control; the result is the transform bound to that control.
    QCOMPARE(holder.attributes.getTransformLink(), t16.data());

    holder.set("link", "99");
    // No control has the id 99, so the lookup gives null and does not keep the earlier result.
    QCOMPARE(holder.attributes.getTransformLink(), nullptr);

    // A control without a transform links to nothing.
    FakeControl bare(50);
    holder.set("link", "50");
    QCOMPARE(holder.attributes.getTransformLink(), nullptr);
}

void TestTransformAttributes::precisionReachesTransform()
{
    TransformRig rig("strV", "", "", "nn.n", "pct");
    TTransform* t = rig.transform.data();
    t->setLinkData(0.5f);
    // One character after the point in "nn.n" gives one decimal, and the unit "pct" is shown as a
    // percent sign.
    QCOMPARE(t->getLinkData(), QStringLiteral("0.5%"));

    // A fader with percent units shows whole numbers: the new precision
    // reaches the control's transform at once.
    rig.control.attributes.setFormatPrecision(0);
    // 42.4 without decimals is 42; under the old precision it would have been "42.4%".
    t->setLinkData(42.4f);
    QCOMPARE(t->getLinkData(), QStringLiteral("42%"));

    rig.control.attributes.setFormatPrecision(2);
    t->setLinkData(-3.14159f);
    QCOMPARE(t->getLinkData(), QStringLiteral("-3.14%"));
}

// --- sharing -------------------------------------------------------------------------------

void TestTransformAttributes::sharedTransformSurvivesEitherDeletionOrder_data()
{
    QTest::addColumn<bool>("lastBinderFirst");
    QTest::newRow("last binder deleted first") << true;
    QTest::newRow("first binder deleted first") << false;
}

void TestTransformAttributes::sharedTransformSurvivesEitherDeletionOrder()
{
    QFETCH(bool, lastBinderFirst);

    // Two controls show the same list parameter; their templates differ in
    // index and set, so it shows which record the transform reads.
    HNode node;
    // Held by pointer so that the test can delete either control first. The node above is declared
    // earlier and so outlives both.
    auto first = std::make_unique<FakeControl>(1);
    auto second = std::make_unique<FakeControl>(2);
    for (FakeControl* c : {first.get(), second.get()}) {
        c->node = &node;
        c->set("transform", "chrL");
    }
    first->set("index1", "3");
    first->set("set", "A,B");
    second->set("index1", "4");
    second->set("set", "X,Y");

    QPointer<TTransform> shared = TTransformFactory::getTransform("chrL");
    first->bind(shared);
    second->bind(shared);
    QCOMPARE(shared->getReferenceCount(), 2);
    // Each bind() adds a holder, and the record of the last one bound is the one in use.
    QCOMPARE(shared->getAttributes(), &second->attributes);

    if (lastBinderFirst) {
        // Destroys the control whose record the transform is using, so it must move to the other
        // holder's record or be left with a dead pointer.
        second.reset();
        // Bound to the surviving control's record again, and re-read from it.
        QCOMPARE(shared->getAttributes(), &first->attributes);
        QCOMPARE(shared->getNode(), &node);
        QCOMPARE(shared->getQueryIndex1(), 3);
        unsigned char one = 1;
        // Position 1 is "B" in the first control's set and "Y" in the second's, so the text shows
        // that the set was read again, not just the index.
        shared->setData(one);
        QString text;
        shared->getData(text);
        QCOMPARE(text, QStringLiteral("B"));
        shared->link(0);
        first.reset();
    } else {
        first.reset();
        // The control deleted here was not the one supplying the record, so the binding stays as
        // it was.
        QCOMPARE(shared->getAttributes(), &second->attributes);
        QCOMPARE(shared->getQueryIndex1(), 4);
        second.reset();
    }

    // With no holder left the transform points at nothing.
    QVERIFY(shared);
    QCOMPARE(shared->getAttributes(), nullptr);
    QCOMPARE(shared->getNode(), nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without an attribute record"));
    QCOMPARE(shared->getSendIndex1(), 0);
    // Linking without a record has to return quietly, because there is no link id to look up.
    shared->link(0);
    delete shared.data();
}

void TestTransformAttributes::transformDeletedBeforeRecord()
{
    FakeControl control(7);
    HNode* node = new HNode;
    control.node = node;
    auto* t = TTransformFactory::getTransform("grpV");
    QVERIFY(t);
    control.bind(t);
    // The control still holds this transform. It has to notice the deletion, because the bind()
    // below replaces the old transform with a new one.
    delete t;
    // The node may go before the transform's holder does.
    QPointer<TTransform> fresh = TTransformFactory::getTransform("grpV");
    QVERIFY(fresh);
    control.bind(fresh);
    delete node;
    // The transform's node pointer clears itself when the node is deleted, even though the control
    // is still alive.
    QCOMPARE(fresh->getNode(), nullptr);
    int level = 3;
    fresh->setData(level); // no node: raw value
    QString text;
    fresh->getData(text);
    // On a level node 3 would go out as the code 7e (2 * 3 + 120 = 126); with the node gone the
    // number is sent as given.
    QCOMPARE(text, QStringLiteral("3"));
    // Deleted by hand while the control still exists, so the transform again goes before the
    // record it is bound to.
    delete fresh.data();
}

VLR_TEST_MAIN(TestTransformAttributes)
#include "tst_transforms_attributes.moc"
