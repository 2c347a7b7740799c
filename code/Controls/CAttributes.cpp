/*
 * Fills an attribute record key by key, asks the control's device node for channel data the
 * template leaves open, and writes the record back as a group. The keys go through process first
 * and terminate comes last, because the precision is counted from the finished format. Label and
 * card pin are resolved the moment their key arrives, so a node lookup needs the control and
 * index1 set beforehand. The section passed with the first key decides which group write produces.
 * Transforms bound to the record are tracked so that its destructor can release them.
 */
#include "CAttributes.h"

#include "XmlWriter.h"

#include "HNode.h"
#include "TTransform.h"

#include <QDebug>

CAttributes::CAttributes() = default;

CAttributes::~CAttributes()
{
    // A transform shared by several controls may still point at this record
    // (the control that bound it last is going away first): let it move to a
    // surviving holder instead of keeping a pointer into freed memory.
    const QList<QPointer<TTransform>> bound = m_boundTransforms;
    // The loop walks a copy and the member is emptied first, so a detachTransform call arriving
    // from releaseAttributes cannot change the list being iterated.
    m_boundTransforms.clear();
    for (const QPointer<TTransform>& t : bound) {
        if (t)
            t->releaseAttributes(this);
    }
}

unsigned int CAttributes::getUInt(const QString& text)
{
    // Only the lower-case prefix marks hexadecimal: the design tool writes "0x".
    if (text.startsWith(QLatin1String("0x")))
        return text.mid(2).toUInt(nullptr, 16);
    // "0x1F" gives 31 above, while "0X1F" lands here, fails as decimal and gives 0.
    return text.toUInt(nullptr, 10);
}

// A repeated key overwrites the earlier value, except for the action flags. Numbers that do not
// parse become 0, so a switch such as enableEdit is on for "1" but off for "true".
bool CAttributes::process(const QString& section, const QString& key, const QString& value)
{
    // The first section name sticks; later calls with another name do not change the type.
    if (m_attributeType.isEmpty())
        m_attributeType = section;

    if (key == QLatin1String(KeyIndex1))
        m_index1 = value.toInt();
    else if (key == QLatin1String(KeyIndex2))
        m_index2 = value.toInt();
    else if (key == QLatin1String(KeyLink))
        m_link = getUInt(value);
    else if (key == QLatin1String(KeySet))
        m_set = value;
    else if (key == QLatin1String(KeyFormat))
        m_format = value;
    else if (key == QLatin1String(KeyUnits))
        m_units = value;
    else if (key == QLatin1String(KeyMinimum))
        m_minimum = value.toFloat();
    else if (key == QLatin1String(KeyMaximum))
        m_maximum = value.toFloat();
    else if (key == QLatin1String(KeyStep))
        m_step = value.toFloat();
    else if (key == QLatin1String(KeyTransform))
        m_transform = value;
    else if (key == QLatin1String(KeyField))
        m_field = getUInt(value);
    else if (key == QLatin1String(KeyStruct))
        m_struct = getUInt(value);
    else if (key == QLatin1String(KeyMinLimit))
        m_minLimit = value.toFloat();
    else if (key == QLatin1String(KeyMaxLimit))
        m_maxLimit = value.toFloat();
    else if (key == QLatin1String(KeyEnableEdit))
        m_enableEdit = value.toUInt() != 0;
    else if (key == QLatin1String(KeyChannelLabel))
        setChannelLabel(value);
    else if (key == QLatin1String(KeyCardPin))
        setCardPin(value.toInt());
    else if (key == QLatin1String(KeyCallType))
        m_callType = value;
    else if (key == QLatin1String(KeyAction)) {
        // The flags only ever get set: a template may name both actions.
        if (value == QLatin1String(ActionSet))
            m_actionSet = true;
        else if (value == QLatin1String(ActionReset))
            m_actionReset = true;
    } else if (key == QLatin1String(KeyDoNotPoll))
        m_doNotPoll = value.toUInt() != 0;
    // An unknown key is accepted as well and its value dropped.
    return true;
}

void CAttributes::terminate(const QString&)
{
    // Counts all characters after the first dot: "0.00" has length 4 and the dot at 1, so the
    // precision is 4 - 1 - 1 = 2. A format without a dot gives 0.
    const int p = m_format.indexOf(QLatin1Char('.'));
    m_formatPrecision = p >= 0 ? m_format.length() - p - 1 : 0;
}

void CAttributes::setIndex1(int index)
{
    // 0 stands for "not given", so an index from the template, even a negative one, wins over the
    // one offered here.
    if (m_index1 == 0)
        m_index1 = index;
}

void CAttributes::setIndex2(int index)
{
    if (m_index2 == 0)
        m_index2 = index;
}

int CAttributes::swapIndex1(int index)
{
    // Unlike setIndex1 this replaces any value. Passing the returned index back in a second call
    // restores the record; label and card pin are not looked up again.
    const int previous = m_index1;
    m_index1 = index;
    return previous;
}

int CAttributes::swapIndex2(int index)
{
    const int previous = m_index2;
    m_index2 = index;
    return previous;
}

void CAttributes::setFormatPrecision(int precision)
{
    // Stored before init runs, so that the transform can find the new value. Without a control or
    // transform it is just stored.
    m_formatPrecision = precision;
    if (m_control) {
        if (TTransform* t = m_control->hostTransform())
            t->init();
    }
}

void CAttributes::setChannelLabel(const QString& label)
{
    if (label.length() >= 2) {
        m_channelLabel = label;
        return;
    }
    // A one-letter or empty label in a template stands for "the channel's own
    // label", which only the device tree knows.
    if (m_control) {
        // With no control or no node the previous label stays. When index1 names no channel, the
        // node is asked for channel -1.
        if (HNode* node = m_control->hostNode())
            m_channelLabel = node->getChannelLabel(channelOfIndex1());
    }
}

int CAttributes::channelOfIndex1() const
{
    // Channels count from 1 in the design and from 0 on the node; an index of 0 or below (down to the
    // lowest int a design can write) names no channel, and must not wrap when counted down.
    return m_index1 > 0 ? m_index1 - 1 : -1;
}

void CAttributes::setCardPin(int pin)
{
    // Pin 0 is a real pin, so only negative values lead to the lookup.
    if (pin >= 0) {
        m_cardPin = pin;
        return;
    }
    // The negative value itself is not stored: without a node the earlier pin remains, -1 in a
    // fresh record.
    if (m_control) {
        if (HNode* node = m_control->hostNode())
            m_cardPin = node->getCardPin(channelOfIndex1());
    }
}

TTransform* CAttributes::getTransformLink()
{
    // Link 0 is the default and names no control, so the search through the control tree is
    // skipped. The result is not cached; each call searches again.
    if (!m_control || m_link == 0)
        return nullptr;
    return m_control->hostFindTransform(m_link);
}

void CAttributes::attachTransform(TTransform* transform)
{
    // One entry per transform, so the destructor releases each of them once however often it was
    // attached.
    for (const QPointer<TTransform>& t : std::as_const(m_boundTransforms)) {
        if (t == transform)
            return;
    }
    m_boundTransforms.append(transform);
}

void CAttributes::detachTransform(TTransform* transform)
{
    // Entries whose transform has already been destroyed read as null and are swept out in the
    // same pass.
    m_boundTransforms.removeIf([transform](const QPointer<TTransform>& t) { return !t || t == transform; });
}

void CAttributes::trace() const
{
    qDebug() << "attributes" << m_attributeType << "index1" << m_index1 << "index2" << m_index2 << "set" << m_set
             << "format" << m_format << "units" << m_units << "minimum" << m_minimum << "maximum" << m_maximum
             << "step" << m_step;
    qDebug() << "----------------------";
}

// --- writing -------------------------------------------------------------------------------------------

bool CAttributes::write(XmlWriter* writer)
{
    // The type comes from process, so a record that was never given a key writes nothing. Calling
    // writeList or writeRange directly bypasses this choice.
    if (m_attributeType == QLatin1String("list"))
        return writeList(writer);
    if (m_attributeType == QLatin1String("range"))
        return writeRange(writer);
    return false;
}

void CAttributes::writeAddressing(XmlWriter* writer) const
{
    // Indexes of 0 or below are left out; a fresh record reading the group back has 0 there.
    if (m_index1 > 0)
        writer->writeValue(QLatin1String(KeyIndex1), m_index1);
    if (m_index2 > 0)
        writer->writeValue(QLatin1String(KeyIndex2), m_index2);
    if (m_struct != 0)
        writer->writeValue(QLatin1String(KeyStruct), m_struct);
    // Written in both states, because a fresh record starts as editable and a missing key would
    // turn 0 back into 1.
    writer->writeValue(QLatin1String(KeyEnableEdit), m_enableEdit ? 1 : 0);
}

void CAttributes::writeChannel(XmlWriter* writer) const
{
    // An empty label is left out, since reading one back would trigger the node lookup.
    if (!m_channelLabel.isEmpty())
        writer->writeValue(QLatin1String(KeyChannelLabel), m_channelLabel);
    // Written even when it is -1, which on reading asks the node for the pin again.
    writer->writeValue(QLatin1String(KeyCardPin), m_cardPin);
}

bool CAttributes::writeList(XmlWriter* writer)
{
    if (!writer)
        return false;
    const QString section = QStringLiteral("list");
    writer->openSection(section);
    // Goes ahead of the channel keys: a reader taking the keys in order must know index1 before a
    // label or pin lookup uses it.
    writeAddressing(writer);
    writer->writeValue(QLatin1String(KeySet), m_set);
    writer->writeValue(QLatin1String(KeyFormat), m_format);
    writer->writeValue(QLatin1String(KeyTransform), m_transform);
    writeChannel(writer);
    // At most one action is written, and SET takes precedence when both flags are set.
    if (m_actionSet)
        writer->writeValue(QLatin1String(KeyAction), QString::fromLatin1(ActionSet));
    else if (m_actionReset)
        writer->writeValue(QLatin1String(KeyAction), QString::fromLatin1(ActionReset));
    if (m_doNotPoll)
        writer->writeValue(QLatin1String(KeyDoNotPoll), 1);
    writer->closeSection(section);
    return true;
}

bool CAttributes::writeRange(XmlWriter* writer)
{
    if (!writer)
        return false;
    const QString section = QStringLiteral("range");
    writer->openSection(section);
    writeAddressing(writer);
    writer->writeValue(QLatin1String(KeyMinimum), m_minimum);
    // Written whatever its value: a fresh record starts at -40, so a limit of 0 would be lost if
    // left out.
    writer->writeValue(QLatin1String(KeyMinLimit), m_minLimit);
    writer->writeValue(QLatin1String(KeyMaximum), m_maximum);
    writer->writeValue(QLatin1String(KeyMaxLimit), m_maxLimit);
    writer->writeValue(QLatin1String(KeyStep), m_step);
    writer->writeValue(QLatin1String(KeyUnits), m_units);
    writer->writeValue(QLatin1String(KeyFormat), m_format);
    writer->writeValue(QLatin1String(KeyTransform), m_transform);
    writeChannel(writer);
    // Optional in a range, whereas a list writes its choices even when empty.
    if (!m_set.isEmpty())
        writer->writeValue(QLatin1String(KeySet), m_set);
    if (!m_callType.isEmpty())
        writer->writeValue(QLatin1String(KeyCallType), m_callType);
    writer->closeSection(section);
    return true;
}
