/*
 * Provides do-nothing conversions for subclasses to override, and the shared handling of records,
 * polling, links and indexes. Binding records the holders in order, so that when the current
 * record goes away the transform can move to the most recent one left and run init() again.
 * Linking takes two passes: forward links set root pointers first, then each chain is resolved to
 * its head.
 */
#include "TTransform.h"

#include "CAttributes.h"
#include "HNode.h"

#include <QDebug>
#include <QSet>

TTransform::TTransform() = default;

TTransform::~TTransform()
{
    // Records are not owned but refer back to this transform, so each one still bound is told to
    // let go.
    for (CAttributes* record : std::as_const(m_boundRecords))
        record->detachTransform(this);
}

void TTransform::init() {}
void TTransform::setData(int&) {}
void TTransform::setData(float&) {}
void TTransform::setData(unsigned char&) {}
void TTransform::setData(const QString&) {}
void TTransform::setReplyData(QString&) {}
void TTransform::getData(int&) {}
void TTransform::getData(float&) {}
void TTransform::getData(unsigned char&) {}
void TTransform::getData(QString&) {}
void TTransform::getReplyData(int&) {}
void TTransform::getReplyData(float&) {}
void TTransform::getReplyData(unsigned char&) {}
void TTransform::getReplyData(QString&) {}
void TTransform::replyData(QString&) {}
QString TTransform::getLinkData() { return QString(); }
void TTransform::setLinkData(float) {}
QString TTransform::getQueryMessage() { return QString(); }
int TTransform::getLength() { return 0; }
QString TTransform::getTransformType() { return QStringLiteral("TTransform"); }

bool TTransform::isTimeToPoll()
{
    // With interval 4, a due call sets the counter to 4; the next three calls return false and the
    // fourth is due again.
    if (--m_pollCounter > 0)
        return false;
    m_pollCounter = m_pollInterval;
    return true;
}

void TTransform::setPollIntervalCount(int n)
{
    m_pollInterval = n;
    // Zero makes the next call due at once. An interval of 1 or less makes every call due.
    m_pollCounter = 0;
}

// --- binding -------------------------------------------------------------------

void TTransform::setAttributes(CAttributes* attributes)
{
    m_attributes = attributes;
    if (!attributes)
        return;
    // The newest binder goes last: it is the one to fall back to first.
    m_boundRecords.removeAll(attributes);
    // Binding the same record again moves it to the end instead of listing it twice.
    m_boundRecords.append(attributes);
    attributes->attachTransform(this);
}

void TTransform::setNode(HNode* node) { m_node = node; }

HNode* TTransform::getNode() const { return m_node.data(); }

void TTransform::releaseAttributes(CAttributes* attributes)
{
    m_boundRecords.removeAll(attributes);
    // A record that is not the current one just leaves the list; binding and settings stay as they
    // are.
    if (m_attributes != attributes)
        return;
    if (m_boundRecords.isEmpty()) {
        // No control holds the transform any more; it only waits for deletion.
        m_attributes = nullptr;
        m_node = nullptr;
        return;
    }
    CAttributes* survivor = m_boundRecords.last();
    m_attributes = survivor;
    // Without a host the previous node stays.
    if (CAttributesHost* host = survivor->getControl())
        m_node = host->hostNode();
    // Must come after the record and node are switched, since subclasses read their settings
    // through getAttributes().
    init();
}

// --- links -----------------------------------------------------------------------

void TTransform::link(int phase)
{
    // Run phase 0 on all transforms of a chain before phase 1, which walks the roots phase 0 sets.
    // For A to B to C, phase 0 makes A the root of B and B the root of C; phase 1 on B then makes
    // A the root of C.
    if (phase == 0)
        forwardLink();
    else if (phase == 1)
        rootLink();
}

void TTransform::forwardLink()
{
    if (!m_attributes)
        return;
    m_link = m_attributes->getTransformLink();
    if (m_link)
        m_link->setRoot(this);
}

void TTransform::rootLink()
{
    if (m_link)
        m_link->setRoot(findRoot());
}

TTransform* TTransform::getRoot() const
{
    // Never null, so findRoot recognises a head by its being its own root.
    return m_root ? m_root.data() : const_cast<TTransform*>(this);
}

TTransform* TTransform::findRoot()
{
    // A design whose links run in a circle has no head: stop where the walk
    // would come round again rather than follow it for ever.
    QSet<const TTransform*> seen;
    TTransform* current = this;
    for (;;) {
        seen.insert(current);
        TTransform* next = current->getRoot();
        if (next == current)
            return current;
        // A repeat means a circle. Returning the starting transform still gives rootLink a usable
        // root.
        if (seen.contains(next)) {
            qWarning() << "Control links form a cycle; the chain of" << getTransformType() << "has no head";
            return this;
        }
        current = next;
    }
}

// --- indexes -----------------------------------------------------------------------

int TTransform::effectiveIndex(int override, bool first) const
{
    // 0 is a valid override; a negative number falls through to the record's index.
    if (override >= 0)
        return override;
    if (!m_attributes) {
        // Controls bind their record before anything asks; a transform asked
        // without one (its last holder is gone) addresses index 0.
        qWarning() << "Transform" << const_cast<TTransform*>(this)->getTransformType()
                   << "asked for an index without an attribute record";
        return 0;
    }
    return first ? m_attributes->getIndex1() : m_attributes->getIndex2();
}

int TTransform::getQueryIndex1() const { return effectiveIndex(m_queryIndex1, true); }
int TTransform::getQueryIndex2() const { return effectiveIndex(m_queryIndex2, false); }
int TTransform::getSendIndex1() const { return effectiveIndex(m_sendIndex1, true); }
int TTransform::getSendIndex2() const { return effectiveIndex(m_sendIndex2, false); }

void TTransform::initializeQueryIndexes(int queryIndex1, int queryIndex2, bool)
{
    // Passing a negative number removes that override.
    m_queryIndex1 = queryIndex1;
    m_queryIndex2 = queryIndex2;
}

void TTransform::trace()
{
    QSet<const TTransform*> seen;
    // Follows links away from the head, the opposite way to findRoot, and stops at a repeat so
    // that a circle ends too.
    for (TTransform* t = this; t && !seen.contains(t); t = t->getLink()) {
        seen.insert(t);
        QString text;
        // Stays empty for kinds without a text form.
        t->getData(text);
        qDebug() << "transform" << t << t->getTransformType() << text;
    }
}
