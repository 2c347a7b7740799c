#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class HNode;
class TTransform;
class XmlWriter;

// What an attribute record asks of the panel control that holds it. The
// control implements it; the record never owns it. Kept this narrow so the
// record (and the transforms that read it) can be used without a control tree.
class CAttributesHost
{
public:
    virtual ~CAttributesHost() = default;

    /// Device-tree node the control is bound to; null when none.
    virtual HNode* hostNode() = 0;
    /// Transform the control holds; null when none.
    virtual TTransform* hostTransform() = 0;
    /// Transform of the control whose id is controlId, searched through the
    /// whole control tree from its root; null when no such control or it has
    /// no transform. Id 0 names no control.
    virtual TTransform* hostFindTransform(unsigned int controlId) = 0;
};

// How one panel control's value maps onto a device parameter: the indexes
// that address it, range and step, display format and units, the list of
// choices, the value transform that converts it and how it is polled.
// Filled key by key from the "list" or "range" group of a control's
// "attributes" property.
class CAttributes
{
public:
    // Keys of the attribute group, compared case-sensitively.
    static constexpr const char* KeyIndex1 = "index1";
    static constexpr const char* KeyIndex2 = "index2";
    static constexpr const char* KeyLink = "link";
    static constexpr const char* KeySet = "set";
    static constexpr const char* KeyFormat = "format";
    static constexpr const char* KeyUnits = "units";
    static constexpr const char* KeyMinimum = "minimum";
    static constexpr const char* KeyMaximum = "maximum";
    static constexpr const char* KeyStep = "step";
    static constexpr const char* KeyTransform = "transform";
    static constexpr const char* KeyField = "field";
    static constexpr const char* KeyStruct = "struct";
    static constexpr const char* KeyMinLimit = "minLimit";
    static constexpr const char* KeyMaxLimit = "maxLimit";
    static constexpr const char* KeyEnableEdit = "enableEdit";
    static constexpr const char* KeyChannelLabel = "channelLabel";
    static constexpr const char* KeyCardPin = "cardPin";
    static constexpr const char* KeyCallType = "callType";
    static constexpr const char* KeyAction = "action";
    static constexpr const char* KeyDoNotPoll = "doNotPoll";

    static constexpr const char* ActionSet = "SET";
    static constexpr const char* ActionReset = "RESET";

    CAttributes();
    virtual ~CAttributes();

    // The record is bound into transforms by address: it is never copied.
    CAttributes(const CAttributes&) = delete;
    CAttributes& operator=(const CAttributes&) = delete;

    // --- reading ---------------------------------------------------------
    /// Takes one key of the attribute group; section is the group's element name. Always true.
    bool process(const QString& section, const QString& key, const QString& value);
    /// End of the group: fixes the format precision.
    void terminate(const QString& section);
    /// "0x" (lower-case x) prefix reads hexadecimal, else decimal; 0 when the text does not read.
    static unsigned int getUInt(const QString& text);

    // --- owner -----------------------------------------------------------
    void setControl(CAttributesHost* control) { m_control = control; }
    CAttributesHost* getControl() const { return m_control; }

    // --- addressing ------------------------------------------------------
    QString getAttributeType() const { return m_attributeType; }
    int getIndex1() const { return m_index1; }
    int getIndex2() const { return m_index2; }
    /// Takes the index only while index1 is still 0.
    void setIndex1(int index);
    /// Takes the index only while index2 is still 0.
    void setIndex2(int index);
    /// Sets index1 and answers the previous value.
    int swapIndex1(int index);
    /// Sets index2 and answers the previous value.
    int swapIndex2(int index);
    unsigned int getLink() const { return m_link; }
    unsigned int getField() const { return m_field; }
    unsigned int getStruct() const { return m_struct; }

    // --- value and display -----------------------------------------------
    QString getSet() const { return m_set; }
    QString getFormat() const { return m_format; }
    QString getTransform() const { return m_transform; }
    QString getUnits() const { return m_units; }
    void setUnits(const QString& units) { m_units = units; }
    float getMinimum() const { return m_minimum; }
    void setMinimum(float v) { m_minimum = v; }
    float getMaximum() const { return m_maximum; }
    void setMaximum(float v) { m_maximum = v; }
    float getMinLimit() const { return m_minLimit; }
    void setMinLimit(float v) { m_minLimit = v; }
    float getMaxLimit() const { return m_maxLimit; }
    void setMaxLimit(float v) { m_maxLimit = v; }
    float getStep() const { return m_step; }
    int getFormatPrecision() const { return m_formatPrecision; }
    /// Stores the precision and re-initialises the holding control's transform so it takes it.
    void setFormatPrecision(int precision);
    bool getEnableEdit() const { return m_enableEdit; }

    // --- channel -----------------------------------------------------------
    QString getChannelLabel() const { return m_channelLabel; }
    /// Two or more characters are taken as given; a shorter text asks the control's node for channel index1 - 1.
    void setChannelLabel(const QString& label);
    int getCardPin() const { return m_cardPin; }
    /// A pin of 0 or more is taken as given; a negative pin asks the control's node for channel index1 - 1.
    void setCardPin(int pin);
    QString getCallType() const { return m_callType; }

    // --- actions and polling ---------------------------------------------
    bool getActionSet() const { return m_actionSet; }
    bool getActionReset() const { return m_actionReset; }
    bool getDoNotPoll() const { return m_doNotPoll; }

    // --- links -------------------------------------------------------------
    /// Transform of the control named by the "link" key; null without a control, for link 0, or when not found.
    TTransform* getTransformLink();

    /// Debug dump of the record.
    void trace() const;

    // --- writing -----------------------------------------------------------
    /// The record as its "list" or "range" group; false (nothing written) for any other attribute type.
    bool write(XmlWriter* writer);
    bool writeList(XmlWriter* writer);
    bool writeRange(XmlWriter* writer);

private:
    /// The node's channel that index1 names (index1 - 1), -1 when index1 names none.
    int channelOfIndex1() const;

    friend class TTransform;
    // A transform that points at this record registers here, so that the
    // record can hand the transform on to another holder when it is destroyed.
    void attachTransform(TTransform* transform);
    void detachTransform(TTransform* transform);
    // The keys both groups begin with (indexes, struct, enableEdit), and the channel keys.
    void writeAddressing(XmlWriter* writer) const;
    void writeChannel(XmlWriter* writer) const;

    QString m_attributeType;
    int m_index1 = 0;
    int m_index2 = 0;
    unsigned int m_link = 0;
    QString m_set;
    QString m_format;
    QString m_transform;
    QString m_units;
    float m_minimum = 0.0f;
    float m_minLimit = -40.0f;
    float m_maximum = 0.0f;
    float m_maxLimit = 0.0f;
    float m_step = 0.0f;
    int m_formatPrecision = 0;
    unsigned int m_field = 0;
    unsigned int m_struct = 0;
    QString m_channelLabel;
    int m_cardPin = -1;
    QString m_callType;
    bool m_enableEdit = true;
    CAttributesHost* m_control = nullptr; // not owned
    bool m_actionSet = false;
    bool m_actionReset = false;
    bool m_doNotPoll = false;

    QList<QPointer<TTransform>> m_boundTransforms; // not owned
};
