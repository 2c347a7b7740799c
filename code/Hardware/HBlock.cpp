/*
 * Reads a processing block from the design and decides whether it is kept. Properties arrive one
 * at a time and fill the label list, the background-music sources and the room name;
 * completeNode() then judges the block by its title. For room routers and combiners,
 * setUpRCGroupInfo() passes the room on to the shared group table, and a router adds the rooms
 * parsed from its combine text.
 */
#include "HBlock.h"

#include "HRCGroupInfo.h"

#include <QRegularExpression>
#include <QXmlAttributes>

namespace {

const QString NoSource = QStringLiteral("None");

// False for text that is not a whole decimal number; value is then 0 and must not be used.
bool readInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

HBlock::HBlock() = default;

HBlock::~HBlock() = default;

void HBlock::processProperty(const QXmlAttributes& attributes)
{
    const QString name = getAttribute(QStringLiteral("name"), attributes);
    const QString value = getAttribute(QStringLiteral("value"), attributes);

    // Names are collected in reading order, each followed by a comma: "A" and then "B" give
    // "A,B,".
    if (name.startsWith(QLatin1String("name")) || name.startsWith(QLatin1String("inLchName"))) {
        m_itemList += value + QLatin1Char(',');
    } else if (name == QLatin1String("leftLabelList")) {
        m_bgmSources = value.split(QLatin1Char(','), Qt::KeepEmptyParts);
    } else if (name == QLatin1String("inputCount")) {
        m_inputCount = toInt(value);
    } else if (name == QLatin1String("bgmCount")) {
        m_bgmCount = toInt(value);
        setIsBGMSourceNode(true);
        // The sources follow the block's inputs in the label list, so this is
        // only right when the list and the input count were read first.
        if (m_bgmCount == 0) {
            m_bgmSources = QStringList{ NoSource };
        } else {
            // Skips the inputs and takes the sources after them: with "Mic1,Mic2,Radio,CD", two
            // inputs and two sources, the result is "None", "Radio", "CD". The qMax calls keep a
            // negative count from reaching mid(), where a negative length would mean the whole
            // rest.
            const QStringList sources = m_bgmSources.mid(qMax(0, m_inputCount)).mid(0, qMax(0, m_bgmCount));
            if (!sources.isEmpty())
                m_bgmSources = QStringList{ NoSource } + sources;
        }
    } else if (name == QLatin1String("roomName")) {
        m_roomName = value;
    }
    // The base class sees each property as well, including those already used above.
    HNode::processProperty(attributes);
}

// The base result is ignored; the title alone decides, except that a "Logic" block also needs a
// script file name containing "toggleff".
bool HBlock::completeNode()
{
    HNode::completeNode();
    const QString& t = m_title;
    return t == QLatin1String("Gain") || t == QLatin1String("Selector") || t.startsWith(QLatin1String("RAZ"))
           || t == QLatin1String("Conference Room Router") || t == QLatin1String("General Purpose Room Combiner")
           || t == QLatin1String("Standard Room Combiner")
           || (t == QLatin1String("Logic") && m_scriptFile.contains(QLatin1String("toggleff")))
           || t.startsWith(QLatin1String("Virtual GPI")) || t.startsWith(QLatin1String("Logic Input"))
           || t.startsWith(QLatin1String("Virtual GPO")) || t.startsWith(QLatin1String("Logic Output"))
           || t.startsWith(QLatin1String("VRA60")) || t == QLatin1String("Tone EQ") || t == QLatin1String("ToneEQ");
}

void HBlock::updateFromReload(HNode*)
{
}

void HBlock::getCanCombineList(QList<int>& rooms)
{
    // Two forms: pairs "{a+b}{a|c}" (this room with the other one of a pair),
    // or a list "[x,y,z]" of rooms for any room.
    static const QRegularExpression pairSeparator(QStringLiteral("[|+]"));
    // Splitting at the opening bracket leaves the closing one on each part: "{1+2}{1|3}" gives "",
    // "1+2}" and "1|3}". The empty first part ends in neither bracket and is skipped. Room 1 then
    // gets 2 and 3, while room 2 gets only 1.
    const QStringList parts = m_roomCombine.split(m_roomCombine.startsWith(QLatin1Char('{')) ? QLatin1Char('{')
                                                                                             : QLatin1Char('['),
                                                  Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (part.endsWith(QLatin1Char('}'))) {
            const QStringList pair = part.chopped(1).split(pairSeparator, Qt::KeepEmptyParts);
            int a = 0;
            int b = 0;
            if (pair.size() == 2 && readInt(pair.at(0), a) && readInt(pair.at(1), b)) {
                if (m_roomNumber == a)
                    rooms.append(b);
                else if (m_roomNumber == b)
                    rooms.append(a);
            }
        } else if (part.endsWith(QLatin1Char(']'))) {
            const QString rest = part.chopped(1);
            const QStringList items = rest.contains(QLatin1Char(',')) ? rest.split(QLatin1Char(',')) : QStringList{ rest };
            // For "[2,3,4]" the rooms 2, 3 and 4 are appended whatever this block's own room is;
            // entries that are not numbers are passed over.
            for (const QString& item : items) {
                int room = 0;
                if (readInt(item, room))
                    rooms.append(room);
            }
        }
    }
}

void HBlock::setUpRCGroupInfo(HRCGroupInfo& state)
{
    if (m_title == QLatin1String("Conference Room Router")) {
        QList<int> canCombine;
        getCanCombineList(canCombine);
        state.addRoom(m_roomNumber, m_label + QLatin1Char('-') + m_roomName, m_rcGroupNumber,
                      HRCGroupInfo::RouterRoom, m_nodeID, canCombine);
    } else if (m_title == QLatin1String("General Purpose Room Combiner")
               || m_title == QLatin1String("Standard Room Combiner")) {
        // A combiner has no list of partner rooms to give, so it passes an empty one.
        state.addRoom(m_roomNumber, m_label + QLatin1Char('-') + m_roomName, m_rcGroupNumber,
                      HRCGroupInfo::CombinerRoom, m_nodeID, {});
    }
}

QString HBlock::getCategory()
{
    return tr("Blocks");
}

bool HBlock::getBGMSourceList(QList<QString>& list)
{
    list = m_bgmSources;
    return true;
}
