// Value transforms: every transform name's conversion from widget value to
// protocol text and from reply text back to widget values, plus polling,
// index overrides, links and the factory.

#include "TestSupport.h"
#include "tst_transforms_fakes.h"

#include "CControl.h"
#include "TPassThrough.h"
#include "TText.h"

#include <QSignalSpy>
#include <limits>
#include <memory>
#include <vector>

namespace {

// What a getter leaves in its argument when the kind has no such form.
constexpr int KeepInt = -12345;
// -12345 is a whole number that a float holds exactly, so an argument left untouched still
// compares equal to this constant.
constexpr float KeepFloat = -12345.0f;
// Kept as an int but within 0 to 255, so it survives being stored in an unsigned char and compares
// equal when widened again.
constexpr int KeepByte = 0xA5;

// An expected widget value; an invalid variant skips the check.
const QVariant Skip;

// The text is filled in advance so that a getData that writes nothing gives "<kept>", which can be
// told from one that writes an empty text.
QString protocolText(TTransform* t)
{
    QString text = QStringLiteral("<kept>");
    t->getData(text);
    return text;
}

// Infinity and not-a-number are mapped by name; other text goes through toFloat, which returns 0
// when it cannot read it. "-60.5" gives -60.5, and "1e30" gives a float far beyond the range of
// int.
float parseFloat(const QString& text)
{
    if (text == QLatin1String("inf"))
        return std::numeric_limits<float>::infinity();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<float>::infinity();
    if (text == QLatin1String("nan"))
        return std::numeric_limits<float>::quiet_NaN();
    return text.toFloat();
}

// Hands a widget value of the given kind to the transform.
void setValue(TTransform* t, const QString& kind, const QString& input)
{
    if (kind == QLatin1String("int")) {
        // The type of the local picks the setData overload. Both ends of the int range,
        // -2147483648 and 2147483647, still parse; one step further toInt would return 0.
        int v = input.toInt();
        t->setData(v);
    } else if (kind == QLatin1String("float")) {
        float v = parseFloat(input);
        t->setData(v);
    } else if (kind == QLatin1String("uchar")) {
        // The cast keeps the low eight bits, so a row has to stay within 0 to 255 to test the
        // number it names.
        unsigned char v = static_cast<unsigned char>(input.toUInt());
        t->setData(v);
    } else {
        t->setData(input);
    }
}

// By default a failed QCOMPARE returns from this helper alone: the failure is recorded, but the
// calling test goes on with its next statement.
void compareNumbers(const QVariant& expInt, const QVariant& expFloat, const QVariant& expByte, int i, float f,
                    unsigned char b)
{
    if (expInt.isValid())
        QCOMPARE(i, expInt.toInt());
    // QCOMPARE on floats allows a tiny relative difference, enough for a rounded 1.3f, but an
    // expected 0.0f has to match exactly.
    if (expFloat.isValid())
        QCOMPARE(f, expFloat.toFloat());
    // The conversion gives both sides the same type, which QCOMPARE needs, and makes a failure
    // print as a number.
    if (expByte.isValid())
        QCOMPARE(int(b), expByte.toInt());
}

// One transform per control, linked in both phases as a loaded panel is.
struct LinkedSet
{
    // All controls have their transform before the first link call, so a link may name a control
    // that comes later in the list, as A names B in linkRoots().
    explicit LinkedSet(std::initializer_list<FakeControl*> controls)
    {
        for (FakeControl* c : controls) {
            // The factory returns an object without a parent, so the vector takes ownership here;
            // bind() gets the bare pointer.
            transforms.emplace_back(TTransformFactory::getTransform(QStringLiteral("bin8")));
            c->bind(transforms.back().get());
        }
        // Phase 0 runs for the whole set before phase 1 starts. Running both phases on one
        // transform at a time would let it reach phase 1 while its neighbours had not been through
        // phase 0.
        for (int phase = 0; phase < 2; ++phase) {
            for (const auto& t : transforms)
                t->link(phase);
        }
    }
    // Positions follow the order of the constructor's list; vector::at throws for a position
    // outside it.
    TTransform* at(int i) const { return transforms.at(i).get(); }

    // Owns the transforms. The tests declare the set after its controls, so the transforms are
    // destroyed before the controls they were bound to.
    std::vector<std::unique_ptr<TTransform>> transforms;
};

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once for each row, fetching the columns by name. The
// transforms and controls are made inside each test; the factory's control list is the state that
// outlasts one.
class TestTransforms : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, also after a failed one. A failed check returns
    // early, which could otherwise leave pointers to destroyed local controls in the factory's
    // list.
    void cleanup() { TTransformFactory::clearControlList(); }

    void factoryNames_data();
    void factoryNames();

    void toProtocolText_data();
    void toProtocolText();
    void fromReplyText_data();
    void fromReplyText();
    void bin8EmptyTextKeepsValue();
    void floorCodeRoundTrip();

    void pollPacing_data();
    void pollPacing();
    void indexOverrides();
    void indexWithoutRecordFallsBack();

    void linkRoots();
    void linkCycleEnds();

    void textTransformKeepsRequest();
    void passThroughFollowsGroupNode();
    void controlList();
};

// --- factory ---------------------------------------------------------------------

void TestTransforms::factoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type"); // empty: the factory makes nothing

    QTest::newRow("bin8") << "bin8" << "Bin8";
    QTest::newRow("idx8") << "idx8" << "Bin8";
    QTest::newRow("strV") << "strV" << "StrV";
    QTest::newRow("grpV") << "grpV" << "GrpV";
    QTest::newRow("chrL") << "chrL" << "ChrL";
    QTest::newRow("hexL") << "hexL" << "HexL";
    QTest::newRow("strL") << "strL" << "StrL";
    QTest::newRow("text") << "text" << "Text";
    QTest::newRow("passThrough") << "passThrough" << "PassThrough";
    QTest::newRow("names are case-sensitive") << "Bin8" << "";
    QTest::newRow("type name is not a name") << "PassThrough" << "";
    QTest::newRow("empty") << "" << "";
}

void TestTransforms::factoryNames()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    // Expecting the message is a check too: the test fails if the factory does not warn about the
    // name.
    if (type.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown transform name"));
    QScopedPointer<TTransform> t(TTransformFactory::getTransform(name));
    // For an unknown name the factory returns null, which becomes an empty string here and equals
    // the empty type in the table.
    QCOMPARE(t ? t->getTransformType() : QString(), type);
    if (t) {
        // A new transform belongs to the caller, is held by no control yet, and is its own root
        // because nothing links to it.
        QVERIFY(!t->parent());
        QCOMPARE(t->getReferenceCount(), 0);
        QVERIFY(t->getTransformActive());
        QCOMPARE(t->getRoot(), t.data());
    }
}

// --- widget value -> protocol text ---------------------------------------------------

void TestTransforms::toProtocolText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("kind"); // int, float, uchar or text
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text"); // getData(QString&): what the protocol sends
    // Compared with getLength(), which is not simply the size of the text: bin8 expects 1 for
    // "300" and passThrough 0 for eight characters, while strV expects 3 for "2.0".
    QTest::addColumn<int>("length");
    QTest::addColumn<QVariant>("asInt"); // getData in the widget types
    QTest::addColumn<QVariant>("asFloat");
    QTest::addColumn<QVariant>("asByte");

    // The parameter types turn each cell into the type its column declares, which QTest demands: a
    // plain 7 becomes a QVariant here. The streaming order has to follow the order of the
    // addColumn calls.
    auto row = [](const char* tag, const QString& name, const QString& set, const QString& node, const QString& kind,
                  const QString& input, const QString& text, int length, const QVariant& i, const QVariant& f,
                  const QVariant& b) {
        QTest::newRow(tag) << name << set << node << kind << input << text << length << i << f << b;
    };

    // bin8 / idx8: integers; text reads as a 16-bit number, hexadecimal after "0x".
    row("bin8 int", "bin8", "", "", "int", "7", "7", 1, 7, KeepFloat, 7);
    // The text and int forms keep the whole number; the byte form is its low byte, 300 - 256 = 44.
    row("bin8 int low byte", "bin8", "", "", "int", "300", "300", 1, 300, KeepFloat, 44);
    row("bin8 byte", "bin8", "", "", "uchar", "200", "200", 1, 200, KeepFloat, 200);
    // A float is dropped on the way in, so the value is still the initial 0, and getData(float)
    // leaves its argument alone.
    row("bin8 float ignored", "bin8", "", "", "float", "3.5", "0", 1, 0, KeepFloat, 0);
    row("bin8 hex text", "bin8", "", "", "text", "0x1F", "31", 1, 31, Skip, Skip);
    row("bin8 decimal text", "bin8", "", "", "text", "31", "31", 1, 31, Skip, Skip);
    // 40000 is above 32767, the largest signed 16-bit number. The result is 0, not a number
    // wrapped to the negative side.
    row("bin8 text beyond 16 bits", "bin8", "", "", "text", "40000", "0", 1, 0, Skip, Skip);
    row("bin8 16-bit limit", "bin8", "", "", "text", "32767", "32767", 1, 32767, Skip, 255);
    // The low byte of -5 is 256 - 5 = 251.
    row("bin8 negative text", "bin8", "", "", "text", "-5", "-5", 1, -5, Skip, 251);
    row("bin8 garbage text", "bin8", "", "", "text", "abc", "0", 1, 0, Skip, Skip);
    // Just the lower-case "0x" marks hexadecimal; the same digits after "0X" cannot be read and
    // give 0.
    row("bin8 upper-case prefix", "bin8", "", "", "text", "0X1F", "0", 1, 0, Skip, Skip);
    // On this node 0 is sent as the letter N, yet it still reads back as the number 0. Other
    // numbers, and 0 on another node, go out as digits.
    row("bin8 BGM source none", "bin8", "", "bgm", "int", "0", "N", 1, 0, Skip, Skip);
    row("bin8 BGM source 2", "bin8", "", "bgm", "int", "2", "2", 1, 2, Skip, Skip);
    row("bin8 0 on other node", "bin8", "", "level", "int", "0", "0", 1, 0, Skip, Skip);
    row("idx8 is bin8", "idx8", "", "", "int", "3", "3", 1, 3, Skip, 3);

    // chrL: the position of a choice; the choice's text is sent.
    row("chrL text", "chrL", "Off,On", "", "text", "On", "On", 1, KeepInt, KeepFloat, 1);
    // A text that is not in the list selects position 0 instead of keeping the old choice.
    row("chrL unknown text", "chrL", "Off,On", "", "text", "x", "Off", 1, KeepInt, KeepFloat, 0);
    row("chrL empty text", "chrL", "Off,On", "", "text", "", "Off", 1, Skip, Skip, 0);
    row("chrL byte", "chrL", "F,O,T", "", "uchar", "1", "O", 1, Skip, Skip, 1);
    // The position is stored unchecked and reads back as 5; the missing choice shows up as "?"
    // when the text is asked for.
    row("chrL byte beyond list", "chrL", "Off,On", "", "uchar", "5", "?", 1, Skip, Skip, 5);
    // Empty items count as positions: here position 0 is empty and "a" is 1. In "a,,b" the b is
    // therefore at 2.
    row("chrL leading comma", "chrL", ",a", "", "uchar", "0", "", 1, Skip, Skip, 0);
    row("chrL empty middle item", "chrL", "a,,b", "", "text", "b", "b", 1, Skip, Skip, 2);
    // An empty set still has a position 0 with empty text, so this is not the "?" of a position
    // beyond the list.
    row("chrL empty set", "chrL", "", "", "uchar", "0", "", 1, Skip, Skip, 0);
    row("chrL int ignored", "chrL", "Off,On", "", "int", "1", "Off", 1, Skip, Skip, 0);

    // hexL: up to 16 byte values; the value goes out as the character with that code.
    row("hexL third", "hexL", "01,FF,7f", "", "uchar", "2", QString(QChar(0x7f)), 1, KeepInt, KeepFloat, 127);
    row("hexL second", "hexL", "01,FF,7f", "", "uchar", "1", QString(QChar(0xff)), 1, Skip, Skip, 255);
    // Position 3 lies inside the table of 16 but the set gives no value for it; such entries read
    // as 0xFF.
    row("hexL unread value", "hexL", "01,FF,7f", "", "uchar", "3", QString(QChar(0xff)), 1, Skip, Skip, 255);
    // Position 16 is the first beyond the table. The text becomes "?" while the byte form still
    // answers 255.
    row("hexL beyond table", "hexL", "01,FF,7f", "", "uchar", "16", "?", 1, Skip, Skip, 255);
    // Reading ends at the empty second field, so "03" does not reach position 2, which reads like
    // an entry without a value.
    row("hexL stops at empty field", "hexL", "01,,03", "", "uchar", "2", QString(QChar(0xff)), 1, Skip, Skip, 255);
    row("hexL sixteenth", "hexL", "0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f", "", "uchar", "15", QString(QChar(0x0f)), 1,
        Skip, Skip, 15);
    // The position stays 0, so the first value, 01, is sent although the text names the second.
    row("hexL text ignored", "hexL", "01,02", "", "text", "02", QString(QChar(0x01)), 1, Skip, Skip, 1);

    // strL: one of up to 8 texts.
    row("strL text", "strL", "Low,High", "", "text", "High", "High", 1, KeepInt, KeepFloat, 1);
    // Low and High fill positions 0 and 1. The unused entries of the table are empty, so empty
    // text matches the first of them, position 2.
    row("strL empty text finds first empty", "strL", "Low,High", "", "text", "", "", 1, Skip, Skip, 2);
    row("strL unknown text", "strL", "Low,High", "", "text", "Mid", "Low", 1, Skip, Skip, 0);
    // Positions run from 0 to 7, so 8 is the first that has no entry; it is kept as the byte value
    // but sent as "?".
    row("strL byte beyond table", "strL", "Low,High", "", "uchar", "8", "?", 1, Skip, Skip, 8);
    row("strL eighth", "strL", "a,b,c,d,e,f,g,h", "", "uchar", "7", "h", 1, Skip, Skip, 7);

    // strV: a number as decimal text.
    row("strV int", "strV", "", "", "int", "-12", "-12", 3, -12, -12.0f, Skip);
    // A float is written with one decimal even when it is whole. The int and byte forms give 0 for
    // text with a decimal point, not its whole part: "2.0" reads as 0, not 2.
    row("strV float", "strV", "", "", "float", "2", "2.0", 3, 0, 2.0f, 0);
    row("strV negative float", "strV", "", "", "float", "-3.5", "-3.5", 4, 0, -3.5f, 0);
    // Rounding to one decimal happens on the way in, so the float read back is 1.3 and the second
    // decimal is lost.
    row("strV float one decimal", "strV", "", "", "float", "1.26", "1.3", 3, Skip, 1.3f, Skip);
    row("strV byte", "strV", "", "", "uchar", "200", "200", 3, 200, 200.0f, 200);
    row("strV text low byte", "strV", "", "", "text", "300", "300", 3, 300, 300.0f, 44);
    // The text is kept and sent as given, although its number forms all read 0.
    row("strV garbage text", "strV", "", "", "text", "abc", "abc", 3, 0, 0.0f, 0);

    // grpV on a level group: code 2 * dB + 120 in hexadecimal, floor "FF".
    const QString lv = QStringLiteral("level");
    row("grpV 0 dB", "grpV", "", lv, "float", "0", "78", 2, 0, 0.0f, 0);
    // 2 * 2.5 + 120 = 125, which is 7d. The int and byte forms drop the half and give 2.
    row("grpV +2.5 dB", "grpV", "", lv, "float", "2.5", "7d", 2, 2, 2.5f, 2);
    // 2 * -0.5 + 120 = 119, which is 77. The int form cuts towards zero and so gives 0, not -1.
    row("grpV -0.5 dB", "grpV", "", lv, "float", "-0.5", "77", 2, 0, -0.5f, Skip);
    row("grpV +1.5 dB", "grpV", "", lv, "float", "1.5", "7b", 2, 1, 1.5f, Skip);
    // The code is 2 * -10 + 120 = 100, or 64 in hexadecimal. The byte form cannot hold a sign: 100
    // - 120 = -20 is 236 as a byte, and half of that is the 118 expected here.
    row("grpV -10 dB", "grpV", "", lv, "float", "-10", "64", 2, -10, -10.0f, 118);
    // 2 * 11.9 + 120 = 143.8 is cut to 143, or 8f, which reads back as 11.5. Levels thus drop to a
    // half-dB step and are not rounded to the nearest: 0.4 becomes 0.0 and 0.6 becomes 0.5.
    row("grpV 11.9 dB", "grpV", "", lv, "float", "11.9", "8f", 2, 11, 11.5f, Skip);
    row("grpV 0.4 dB", "grpV", "", lv, "float", "0.4", "78", 2, Skip, 0.0f, Skip);
    row("grpV 0.6 dB", "grpV", "", lv, "float", "0.6", "79", 2, Skip, 0.5f, Skip);
    row("grpV top", "grpV", "", lv, "float", "12", "90", 2, 12, 12.0f, Skip);
    // 12 dB gives 144, or 90 in hexadecimal, and is the highest level sent; 13 dB would give 146
    // and is held at 90.
    row("grpV above top", "grpV", "", lv, "float", "13", "90", 2, 12, 12.0f, Skip);
    // Converting a float this large to int is undefined in C++, so the limit has to be applied
    // before the conversion. The same holds for infinity.
    row("grpV huge", "grpV", "", lv, "float", "1e30", "90", 2, Skip, Skip, Skip);
    row("grpV infinity", "grpV", "", lv, "float", "inf", "90", 2, Skip, Skip, Skip);
    // The lowest ordinary code, 2 * -60 + 120 = 0. It is sent without padding, so the length is 1
    // where other levels have 2.
    row("grpV -60 dB", "grpV", "", lv, "float", "-60", "0", 1, -60, -60.0f, Skip);
    // 2 * -60.5 + 120 = -1 falls below the lowest code and becomes the floor. It reads back as
    // -60.5, cut to -60 for an int; the byte form gives (255 - 120) / 2 = 67.
    row("grpV floor", "grpV", "", lv, "float", "-60.5", "FF", 2, -60, -60.5f, 67);
    row("grpV below floor", "grpV", "", lv, "float", "-61", "FF", 2, -60, -60.5f, Skip);
    row("grpV minus infinity", "grpV", "", lv, "float", "-inf", "FF", 2, Skip, -60.5f, Skip);
    row("grpV int level", "grpV", "", lv, "int", "5", "82", 2, 5, 5.0f, Skip);
    row("grpV int below floor", "grpV", "", lv, "int", "-70", "FF", 2, -60, -60.5f, Skip);
    // Doubling this number would overflow an int, so it has to be limited before the code is
    // computed. The largest int in the next row needs the same.
    row("grpV int far below floor", "grpV", "", lv, "int", "-2147483648", "FF", 2, Skip, Skip, Skip);
    row("grpV int far above top", "grpV", "", lv, "int", "2147483647", "90", 2, Skip, Skip, Skip);
    row("grpV byte", "grpV", "", lv, "uchar", "3", "7e", 2, 3, 3.0f, 3);
    row("grpV byte above top", "grpV", "", lv, "uchar", "255", "90", 2, Skip, Skip, Skip);
    // Text set by a widget is a level in dB, not a code: "5" becomes 2 * 5 + 120 = 130, or 82.
    // Codes are read as such in the reply path.
    row("grpV text level", "grpV", "", lv, "text", "5", "82", 2, Skip, Skip, Skip);
    row("grpV text below floor", "grpV", "", lv, "text", "-70", "FF", 2, Skip, -60.5f, Skip);
    row("grpV garbage text is 0 dB", "grpV", "", lv, "text", "abc", "78", 2, Skip, Skip, Skip);
    // Selector groups (and transforms without a node) send the entry number as given.
    row("grpV selector int", "grpV", "", "selector", "int", "5", "5", 1, Skip, Skip, Skip);
    // The type decides here, not the node: a float is converted to a code, 2 * 1.5 + 120 = 123 or
    // 7b, where an int on the same node goes out unchanged.
    row("grpV selector float is a level", "grpV", "", "selector", "float", "1.5", "7b", 2, Skip, Skip, Skip);
    // 12 goes out in decimal digits, neither as hexadecimal "c" nor as the level code 90.
    row("grpV no node int", "grpV", "", "", "int", "12", "12", 2, Skip, Skip, Skip);

    // text and passThrough keep the text; their number forms do nothing.
    row("text", "text", "", "", "text", "GDATA 1 2", "GDATA 1 2", 9, KeepInt, KeepFloat, KeepByte);
    row("text int ignored", "text", "", "", "int", "5", "", 0, KeepInt, Skip, Skip);
    row("passThrough", "passThrough", "", "", "text", "SRC 1,2\r", "SRC 1,2\r", 0, KeepInt, KeepFloat, KeepByte);
}

void TestTransforms::toProtocolText()
{
    QFETCH(QString, name);
    QFETCH(QString, set);
    QFETCH(QString, node);
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QVariant, asInt);
    QFETCH(QVariant, asFloat);
    QFETCH(QVariant, asByte);

    TransformRig rig(name, set, node);
    TTransform* t = rig.transform.data();
    QVERIFY(t);
    // The spy is connected before the value is set, so a signal sent during setData would be
    // counted as well.
    QSignalSpy ready(t, &TTransform::replyValueReady);

    setValue(t, kind, input);
    QCOMPARE(protocolText(t), text);
    QCOMPARE(t->getLength(), length);

    // The arguments start with the Keep values, so a row expecting one of them checks that getData
    // left the argument untouched.
    int i = KeepInt;
    float f = KeepFloat;
    unsigned char b = KeepByte;
    t->getData(i);
    t->getData(f);
    t->getData(b);
    compareNumbers(asInt, asFloat, asByte, i, f, b);
    QCOMPARE(ready.count(), 0); // values on their way out announce nothing
}

void TestTransforms::bin8EmptyTextKeepsValue()
{
    TransformRig rig("bin8", "", "");
    rig.transform->setData(QStringLiteral("12"));
    // Empty text counts as no value and leaves 12 in place, whereas unreadable text such as "abc"
    // sets 0.
    rig.transform->setData(QString());
    QCOMPARE(protocolText(rig.transform.data()), QStringLiteral("12"));
}

// --- reply text -> widget values -------------------------------------------------------

void TestTransforms::fromReplyText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("reply"); // handed in through replyData, as the protocols do
    QTest::addColumn<QString>("text");  // getReplyData in the widget types
    QTest::addColumn<QVariant>("asInt");
    QTest::addColumn<QVariant>("asFloat");
    QTest::addColumn<QVariant>("asByte");
    QTest::addColumn<int>("announced");

    auto row = [](const char* tag, const QString& name, const QString& set, const QString& node, const QString& reply,
                  const QString& text, const QVariant& i, const QVariant& f, const QVariant& b, int announced) {
        QTest::newRow(tag) << name << set << node << reply << text << i << f << b << announced;
    };

    row("bin8 decimal", "bin8", "", "", "42", "42", 42, KeepFloat, 42, 1);
    row("bin8 preset reply", "bin8", "", "", "0x1F", "31", 31, KeepFloat, 31, 1);
    // The low byte of -1 is 255.
    row("bin8 negative", "bin8", "", "", "-1", "-1", -1, Skip, 255, 1);
    // An unreadable reply still counts as one: the value becomes 0 and is announced. An empty
    // reply to bin8 announces nothing.
    row("bin8 garbage", "bin8", "", "", "abc", "0", 0, Skip, 0, 1);
    row("bin8 empty is no reply", "bin8", "", "", "", "0", 0, Skip, 0, 0);

    row("chrL choice", "chrL", "F,O,T", "", "O", "O", KeepInt, KeepFloat, 1, 1);
    row("chrL unknown", "chrL", "F,O,T", "", "X", "F", Skip, Skip, 0, 1);
    // Unlike bin8, chrL takes an empty reply as an unknown choice, falls back to position 0 and
    // announces it.
    row("chrL empty", "chrL", "F,O,T", "", "", "F", Skip, Skip, 0, 1);

    // hexL takes no replies: nothing changes and nothing is announced.
    row("hexL ignores replies", "hexL", "01,FF", "", "FF", QString(QChar(0x01)), KeepInt, KeepFloat, 1, 0);

    row("strL text", "strL", "Low,High", "", "High", "High", KeepInt, KeepFloat, 1, 1);
    row("strL unknown", "strL", "Low,High", "", "Mid", "Low", Skip, Skip, 0, 1);

    row("strV decimal", "strV", "", "", "12.5", "12.5", 0, 12.5f, 0, 1);
    // The byte form of a negative strV number is 0, unlike bin8, where -1 gives its low byte 255.
    row("strV integer", "strV", "", "", "-3", "-3", -3, -3.0f, 0, 1);
    row("strV low byte", "strV", "", "", "300", "300", 300, 300.0f, 44, 1);
    row("strV garbage", "strV", "", "", "x", "x", 0, 0.0f, 0, 1);

    const QString lv = QStringLiteral("level");
    row("grpV 0 dB", "grpV", "", lv, "78", "78", 0, 0.0f, 0, 1);
    // Replies are codes in hexadecimal: 7b is 123, and (123 - 120) / 2 = 1.5 dB.
    row("grpV +1.5 dB", "grpV", "", lv, "7b", "7b", 1, 1.5f, 1, 1);
    row("grpV top", "grpV", "", lv, "90", "90", 12, 12.0f, 12, 1);
    row("grpV -60 dB", "grpV", "", lv, "0", "0", -60, -60.0f, Skip, 1);
    row("grpV -10 dB", "grpV", "", lv, "64", "64", -10, -10.0f, 118, 1);
    row("grpV floor", "grpV", "", lv, "FF", "FF", -60, -60.5f, 67, 1);
    row("grpV floor lower case", "grpV", "", lv, "ff", "ff", -60, -60.5f, 67, 1);
    // On a selector node the int form is the plain number, 7b = 123, while the float form still
    // reads the code as a level, 1.5.
    row("grpV selector raw", "grpV", "", "selector", "7b", "7b", 123, 1.5f, Skip, 1);
    // FF stands for the floor on level nodes only; here it is the number 255.
    row("grpV selector keeps FF raw", "grpV", "", "selector", "FF", "FF", 255, Skip, Skip, 1);
    row("grpV no node raw", "grpV", "", "", "7b", "7b", 123, Skip, Skip, 1);

    row("text", "text", "", "", "ACK 3", "ACK 3", KeepInt, KeepFloat, KeepByte, 1);
    row("text empty still announced", "text", "", "", "", "", Skip, Skip, Skip, 1);

    // The protocol hands pass-through lines to setReplyData; replyData drops them.
    row("passThrough via replyData", "passThrough", "", "", "GRC 2,[1]", "", KeepInt, KeepFloat, KeepByte, 0);
}

void TestTransforms::fromReplyText()
{
    QFETCH(QString, name);
    QFETCH(QString, set);
    QFETCH(QString, node);
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(QVariant, asInt);
    QFETCH(QVariant, asFloat);
    QFETCH(QVariant, asByte);
    QFETCH(int, announced);

    TransformRig rig(name, set, node);
    TTransform* t = rig.transform.data();
    QVERIFY(t);
    QSignalSpy ready(t, &TTransform::replyValueReady);

    t->replyData(reply);
    QCOMPARE(ready.count(), announced);

    // The placeholder shows whether getReplyData writes at all: passThrough is expected to replace
    // it with an empty text.
    QString s = QStringLiteral("<kept>");
    int i = KeepInt;
    float f = KeepFloat;
    unsigned char b = KeepByte;
    t->getReplyData(s);
    t->getReplyData(i);
    t->getReplyData(f);
    t->getReplyData(b);
    QCOMPARE(s, text);
    compareNumbers(asInt, asFloat, asByte, i, f, b);
}

void TestTransforms::floorCodeRoundTrip()
{
    // A level below the floor written by one widget must read back as the
    // floor in a linked widget and in the reply path, never as +67.5 dB.
    TransformRig rig("grpV", "", "level");
    TTransform* t = rig.transform.data();
    // 2 * -75 + 120 = -30 is below the lowest code, so the floor code is sent.
    float low = -75.0f;
    t->setData(low);
    QString sent = protocolText(t);
    QCOMPARE(sent, QStringLiteral("FF"));

    float linked = 0.0f;
    t->getData(linked);
    // The widget's own -75 is gone: what a linked widget reads comes from the stored code, as it
    // would after a reply.
    QCOMPARE(linked, -60.5f);

    t->replyData(sent);
    float shown = 0.0f;
    int whole = 0;
    t->getReplyData(shown);
    t->getReplyData(whole);
    QCOMPARE(shown, -60.5f);
    QCOMPARE(whole, -60);
}

// --- polling ---------------------------------------------------------------------------

void TestTransforms::pollPacing_data()
{
    QTest::addColumn<int>("interval"); // 0: the default
    // One character for each poll in turn, 1 where the transform says it is time. "100010001" has
    // the default interval answer at polls 1, 5 and 9.
    QTest::addColumn<QString>("answers");

    QTest::newRow("default every fourth") << 0 << "100010001";
    QTest::newRow("every second") << 2 << "10101";
    QTest::newRow("every poll") << 1 << "11111";
    QTest::newRow("every third") << 3 << "1001001";
}

void TestTransforms::pollPacing()
{
    QFETCH(int, interval);
    QFETCH(QString, answers);

    for (const QString& name : {QStringLiteral("strV"), QStringLiteral("passThrough")}) {
        QScopedPointer<TTransform> t(TTransformFactory::getTransform(name));
        // Let some polls go by first: a new interval takes effect at once.
        t->isTimeToPoll();
        t->isTimeToPoll();
        // Setting an interval has to restart the count, or the two polls above would shift the
        // pattern. The default row sets nothing, so it takes a new transform to begin at the first
        // poll.
        if (interval > 0)
            t->setPollIntervalCount(interval);
        else
            t.reset(TTransformFactory::getTransform(name));
        QString seen;
        for (int n = 0; n < answers.size(); ++n)
            seen += t->isTimeToPoll() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(seen, answers);
    }
}

// --- index overrides ----------------------------------------------------------------------

void TestTransforms::indexOverrides()
{
    TransformRig rig("strV", "", "");
    rig.control.set("index1", "3");
    rig.control.set("index2", "4");
    TTransform* t = rig.transform.data();

    // Without overrides, both the query and the send indexes come from the control's record.
    QCOMPARE(t->getQueryIndex1(), 3);
    QCOMPARE(t->getQueryIndex2(), 4);
    QCOMPARE(t->getSendIndex1(), 3);
    QCOMPARE(t->getSendIndex2(), 4);

    // 0 is a real override here, not a sign for "none", and query overrides leave the send indexes
    // alone.
    t->initializeQueryIndexes(0, 5, false);
    QCOMPARE(t->getQueryIndex1(), 0);
    QCOMPARE(t->getQueryIndex2(), 5);
    QCOMPARE(t->getSendIndex1(), 3);

    t->setSendIndex1(7);
    QCOMPARE(t->getSendIndex1(), 7);
    QCOMPARE(t->getSendIndex2(), 4);

    // -1 lifts the override, so the record's 3 and 4 show through again.
    t->initializeQueryIndexes(-1, -1, true);
    QCOMPARE(t->getQueryIndex1(), 3);
    QCOMPARE(t->getQueryIndex2(), 4);

    t->setResponseIndex1(2);
    t->setResponseIndex2(1);
    QCOMPARE(t->getResponseIndex1(), 2);
    QCOMPARE(t->getResponseIndex2(), 1);
}

void TestTransforms::indexWithoutRecordFallsBack()
{
    QScopedPointer<TTransform> t(TTransformFactory::getTransform("chrL"));
    // No control was bound, so there is no record to take the index from; the transform warns and
    // answers 0.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without an attribute record"));
    QCOMPARE(t->getQueryIndex1(), 0);
    t->initializeQueryIndexes(6, -1, false);
    QCOMPARE(t->getQueryIndex1(), 6); // an override needs no record
}

// --- links -----------------------------------------------------------------------------------

void TestTransforms::linkRoots()
{
    // A links to B, B links to C; D links to nothing.
    FakeControl a(11), b(12), c(13), d(14);
    a.set("link", "12");
    // 0xd is 13, the id of C: link ids may be written in either notation, and the link "0" below
    // means no link.
    b.set("link", "0xd");
    c.set("link", "0");
    LinkedSet set({&a, &b, &c, &d});
    TTransform* ta = set.at(0);
    TTransform* tb = set.at(1);
    // A QPointer, because this transform is deleted further down and the test has to see it become
    // null.
    QPointer<TTransform> tc = set.at(2);
    TTransform* td = set.at(3);

    QCOMPARE(ta->getLink(), tb);
    QCOMPARE(tb->getLink(), tc.data());
    QCOMPARE(tc->getLink(), nullptr);
    QCOMPARE(td->getLink(), nullptr);
    // The root is the head of the chain, the one that no other links to, so A is the root for B
    // and C as well as for itself.
    QCOMPARE(ta->getRoot(), ta);
    QCOMPARE(tb->getRoot(), ta);
    QCOMPARE(tc->getRoot(), ta);
    QCOMPARE(td->getRoot(), td);

    // The processor protocol sends the linked transform's value with this one's.
    tb->setData(QStringLiteral("7"));
    QString linked;
    ta->getLink()->getData(linked);
    QCOMPARE(linked, QStringLiteral("7"));

    // A deleted linked transform leaves no dangling link behind.
    set.transforms.erase(set.transforms.begin() + 2);
    QVERIFY(!tc);
    // B outlives C here, so its link has to clear by itself when C is destroyed.
    QCOMPARE(tb->getLink(), nullptr);
}

void TestTransforms::linkCycleEnds()
{
    // A -> B -> C -> A, and a control linking to itself.
    FakeControl a(21), b(22), c(23), self(24);
    a.set("link", "22");
    b.set("link", "23");
    c.set("link", "21");
    self.set("link", "24");
    // One warning for each transform of the circle while its root is set.
    for (int n = 0; n < 3; ++n)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("form a cycle"));
    // Linking happens inside this constructor, which is why the expected messages are registered
    // before it.
    LinkedSet set({&a, &b, &c, &self});
    TTransform* ta = set.at(0);
    TTransform* tb = set.at(1);
    TTransform* tc = set.at(2);
    TTransform* ts = set.at(3);

    // Every walk ends, and every root is one of the chain.
    for (TTransform* t : {ta, tb, tc}) {
        // findRoot() walks the chain anew and warns again, once for each call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("form a cycle"));
        TTransform* head = t->findRoot();
        // A circle has no natural head, so the test accepts any of its three members.
        QVERIFY(head == ta || head == tb || head == tc);
    }
    // A transform linked to itself keeps that link and is its own root.
    QCOMPARE(ts->getLink(), ts);
    QCOMPARE(ts->getRoot(), ts);
    QCOMPARE(ts->findRoot(), ts);
    ta->trace(); // follows links; must end too
}

// --- text and pass-through -----------------------------------------------------------------------

void TestTransforms::textTransformKeepsRequest()
{
    TText t;
    QCOMPARE(t.getRequestType(), 0);
    t.setRequestType(33);
    t.setReplyPrefix(QStringLiteral("GDESC 1 "));
    t.setErrorText(QStringLiteral("IDS_NETWORK_ERROR"));
    QCOMPARE(t.getRequestType(), 33);
    QCOMPARE(t.getReplyPrefix(), QStringLiteral("GDESC 1 "));
    QCOMPARE(t.getErrorText(), QStringLiteral("IDS_NETWORK_ERROR"));

    // Announced once per reply, also for repeated and empty replies.
    QSignalSpy ready(&t, SIGNAL(replyValueReady()));
    QString reply = QStringLiteral("ACK");
    t.setReplyData(reply);
    t.setReplyData(reply);
    QString empty;
    t.setReplyData(empty);
    // Three replies, three signals: the transform does not compare a reply with the one before it,
    // nor skip an empty one.
    QCOMPARE(ready.count(), 3);
}

void TestTransforms::passThroughFollowsGroupNode()
{
    GroupNode group;
    QScopedPointer<TTransform> t(TTransformFactory::getTransform("passThrough"));
    // Without a node there is nothing to ask, so the query is empty and the reply text is set to
    // empty as well.
    QCOMPARE(t->getQueryMessage(), QString());
    QString none = QStringLiteral("<kept>");
    t->getReplyData(none);
    QCOMPARE(none, QString());

    t->setNode(&group);
    QCOMPARE(t->getQueryMessage(), QStringLiteral("GRC 2\r"));

    // A group whose query is still fresh is not asked again, even when due;
    // the counter starts over either way.
    group.queryActive = true;
    // A first poll would normally be due. The active query turns it down but uses up the turn, so
    // three more refusals follow before the next poll is due.
    QVERIFY(!t->isTimeToPoll());
    group.queryActive = false;
    QVERIFY(!t->isTimeToPoll());
    QVERIFY(!t->isTimeToPoll());
    QVERIFY(!t->isTimeToPoll());
    QVERIFY(t->isTimeToPoll());

    QSignalSpy ready(t.data(), &TTransform::replyValueReady);
    QString line = QStringLiteral("GRC 2,[1,2]");
    t->setReplyData(line);
    t->replyData(line); // not the pass-through's entry
    // One entry shows that setReplyData passed the line on to the group and that replyData did
    // not.
    QCOMPARE(group.responses, QStringList{line});
    QCOMPARE(ready.count(), 0);
    QString stored;
    t->getReplyData(stored);
    // With a node set, the reply text is read from the group, not from the line handed in above.
    QCOMPARE(stored, QStringLiteral("stored"));
}

void TestTransforms::controlList()
{
    // The list files each control under its node, title and type, so it takes real controls.
    CControl firstControl, secondControl;
    CControl* first = &firstControl;
    CControl* second = &secondControl;

    TTransformFactory::updateControlList(first);
    TTransformFactory::updateControlList(first);
    TTransformFactory::updateControlList(second);
    TTransformFactory::updateControlList(nullptr);
    // Each call adds an entry, so a control can be listed more than once; null is ignored.
    QCOMPARE(TTransformFactory::getControlList(), (QList<CControl*>{first, first, second}));

    TTransformFactory::removeControlFromList(first);
    // Removes a single entry: the other one for the same control stays.
    QCOMPARE(TTransformFactory::getControlList(), (QList<CControl*>{first, second}));

    // A destroyed control leaves the list entirely.
    TTransformFactory::updateControlList(first);
    TTransformFactory::forgetControl(first);
    // The list held first, second, first; forgetting a control drops all its entries, where
    // removing takes out one.
    QCOMPARE(TTransformFactory::getControlList(), QList<CControl*>{second});
    // Emptied while both local controls still exist, since cleanup() runs after they are gone.
    TTransformFactory::clearControlList();
}

VLR_TEST_MAIN(TestTransforms)
#include "tst_transforms.moc"
