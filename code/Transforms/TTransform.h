#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CAttributes;
class HNode;

// Sits between a panel control's widgets and the device protocol. Widgets
// hand it values in their own type (int, float, byte or text) and it keeps
// the value as the text the protocol sends; the protocol hands it the reply
// text and it gives the reply back in the widgets' type, announcing it with
// replyValueReady(). It also paces the polling of its control, carries index
// overrides for the processor protocol, links to another control's transform
// and carries a few meter values.
//
// Controls that show the same parameter share one transform, so it is
// reference counted; the controls decide when it is deleted. The attribute
// record, the node and the linked transforms are not owned.
class TTransform : public QObject
{
    Q_OBJECT

public:
    TTransform();
    ~TTransform() override;

    // --- conversions (the base converts nothing) -------------------------
    /// Re-reads what the transform needs from its attribute record.
    virtual void init();
    /// Stores a widget value as the text to send.
    virtual void setData(int& value);
    virtual void setData(float& value);
    virtual void setData(unsigned char& value);
    virtual void setData(const QString& text);
    /// Stores a reply and announces it (kinds that take replies).
    virtual void setReplyData(QString& text);
    /// The value to send, in a widget type; the argument is left alone when the kind has no such form.
    virtual void getData(int& value);
    virtual void getData(float& value);
    virtual void getData(unsigned char& value);
    virtual void getData(QString& text);
    /// The last reply, in a widget type; the argument is left alone when the kind has no such form.
    virtual void getReplyData(int& value);
    virtual void getReplyData(float& value);
    virtual void getReplyData(unsigned char& value);
    virtual void getReplyData(QString& text);
    /// Entry through which the protocols hand replies.
    virtual void replyData(QString& text);
    /// Text shown by a linked display; empty here.
    virtual QString getLinkData();
    virtual void setLinkData(float value);
    /// Counts polls down; true on the first call and then every poll-interval-th call.
    virtual bool isTimeToPoll();
    /// Ready-made query text (room-combining groups); empty here.
    virtual QString getQueryMessage();
    /// Length of the value in bytes or characters.
    virtual int getLength();
    /// Short type name, e.g. "Bin8".
    virtual QString getTransformType();

    // --- binding to controls ---------------------------------------------
    /// The record of the control that bound the transform last (not owned).
    void setAttributes(CAttributes* attributes);
    CAttributes* getAttributes() const { return m_attributes; }
    void setNode(HNode* node);
    HNode* getNode() const;
    void incrementReference() { ++m_referenceCount; }
    void decrementReference() { --m_referenceCount; }
    int getReferenceCount() const { return m_referenceCount; }
    void setTransformActive(bool active) { m_active = active; }
    bool getTransformActive() const { return m_active; }

    // --- links -------------------------------------------------------------
    /// Phase 0 follows the record's "link" key; phase 1 points the linked transform at the head of the chain.
    void link(int phase);
    TTransform* getLink() const { return m_link; }
    /// Head of the chain of linked transforms (the transform itself when unlinked).
    TTransform* getRoot() const;
    void setRoot(TTransform* root) { m_root = root; }
    /// Follows root pointers to the transform that is its own root; stops on a cycle.
    TTransform* findRoot();

    // --- index overrides for the processor protocol ------------------------
    /// Query override when 0 or more, else the record's index.
    int getQueryIndex1() const;
    int getQueryIndex2() const;
    /// Send override when 0 or more, else the record's index.
    int getSendIndex1() const;
    int getSendIndex2() const;
    /// Sets both query overrides; the flag is kept for callers and changes nothing.
    void initializeQueryIndexes(int queryIndex1, int queryIndex2, bool flag);
    void setSendIndex1(int index) { m_sendIndex1 = index; }
    void setSendIndex2(int index) { m_sendIndex2 = index; }
    void setResponseIndex1(int index) { m_responseIndex1 = index; }
    void setResponseIndex2(int index) { m_responseIndex2 = index; }
    int getResponseIndex1() const { return m_responseIndex1; }
    int getResponseIndex2() const { return m_responseIndex2; }

    // --- polling -------------------------------------------------------------
    /// From now on every n-th poll queries; the next poll does.
    void setPollIntervalCount(int n);

    // --- meter values (written by the meter widgets, read by meter replies) --
    void setChannelName(const QString& name) { m_channelName = name; }
    QString getChannelName() const { return m_channelName; }
    void setCardPin(int pin) { m_cardPin = pin; }
    int getCardPin() const { return m_cardPin; }
    void setIndexOffset(int offset) { m_indexOffset = offset; }
    int getIndexOffset() const { return m_indexOffset; }

    /// Debug dump of the transform and of the transforms it links to.
    void trace();

signals:
    /// A reply has been stored; widgets read it with getReplyData.
    void replyValueReady();

private:
    friend class CAttributes;
    void forwardLink();
    void rootLink();
    /// The override when 0 or more, else index1 (first) or index2 of the record.
    int effectiveIndex(int override, bool first) const;
    /// The record is going away: bind to the holder that bound before it, or to nothing.
    void releaseAttributes(CAttributes* attributes);

    CAttributes* m_attributes = nullptr; // not owned
    QPointer<HNode> m_node;              // not owned
    QPointer<TTransform> m_link;         // not owned
    QPointer<TTransform> m_root;         // not owned; null reads as this transform
    int m_queryIndex1 = -1;
    int m_queryIndex2 = -1;
    int m_pollCounter = 0;
    int m_pollInterval = 4;
    int m_responseIndex1 = -1;
    int m_responseIndex2 = -1;
    int m_sendIndex1 = -1;
    int m_sendIndex2 = -1;
    int m_referenceCount = 0;
    QString m_channelName;
    int m_cardPin = -1;
    int m_indexOffset = 0;
    bool m_active = true;

    // Every record that has bound the transform and still lives, oldest first.
    QList<CAttributes*> m_boundRecords; // not owned
};
