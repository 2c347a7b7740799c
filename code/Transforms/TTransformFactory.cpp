/*
 * Makes a new transform object for a template name, and keeps a process-wide register of controls
 * for later lookup. Each listing gets a rising number, and two indexes, by key and by control,
 * hold the numbers that lead back to it. Listing a control fills all three containers and removal
 * empties them together, so a number found in an index can be looked up without a check. The
 * containers are shared static state without a lock.
 */
#include "TTransformFactory.h"

#include "TBin8.h"
#include "TChrL.h"
#include "TGrpV.h"
#include "THexL.h"
#include "TPassThrough.h"
#include "TStrL.h"
#include "TStrV.h"
#include "TText.h"

#include "CControl.h"

#include <QDebug>
#include <QHash>

#include <map>
#include <set>

namespace {

// What a control that shares a transform looks for.
struct CreatorKey
{
    const HNode* node;
    QString title;
    QString type;
    bool operator==(const CreatorKey& other) const
    {
        return node == other.node && title == other.title && type == other.type;
    }
};

// Must combine the same fields that operator== compares: equal keys with different hashes would be
// missed by the QHash.
size_t qHash(const CreatorKey& key, size_t seed = 0) { return qHashMulti(seed, key.node, key.title, key.type); }

struct Listing
{
    CControl* control; // not owned
    CreatorKey key;
};

// The listed controls by listing number (so in listing order), and the listing numbers of each key and of
// each control. Every control has a listing number per time it was listed.
struct ControlList
{
    std::map<quint64, Listing> listings;
    QHash<CreatorKey, std::set<quint64>> byKey;
    QHash<const CControl*, std::set<quint64>> byControl;
    // Not reset when the list is cleared, so a number is not given out twice and a larger one
    // means a later listing.
    quint64 next = 0;

    // Both indexes are cleaned before the listing goes, because its key and control are read
    // through it. A set left empty is dropped too, so a set found in an index has at least one
    // number.
    void remove(quint64 number)
    {
        const auto it = listings.find(number);
        if (it == listings.end())
            return;
        const auto key = byKey.find(it->second.key);
        if (key != byKey.end()) {
            key->erase(number);
            if (key->empty())
                byKey.erase(key);
        }
        const auto control = byControl.find(it->second.control);
        if (control != byControl.end()) {
            control->erase(number);
            if (control->empty())
                byControl.erase(control);
        }
        listings.erase(it);
    }
};

ControlList& controlList()
{
    static ControlList list;
    return list;
}

} // namespace

TTransform* TTransformFactory::getTransform(const QString& name)
{
    if (name == QLatin1String(NameBin8) || name == QLatin1String(NameIdx8))
        return new TBin8();
    if (name == QLatin1String(NameStrV))
        return new TStrV();
    if (name == QLatin1String(NameGrpV))
        return new TGrpV();
    if (name == QLatin1String(NameChrL))
        return new TChrL();
    if (name == QLatin1String(NameHexL))
        return new THexL();
    if (name == QLatin1String(NameStrL))
        return new TStrL();
    if (name == QLatin1String(NameText))
        return new TText();
    if (name == QLatin1String(NamePassThrough))
        return new TPassThrough();
    qWarning() << "Unknown transform name" << name;
    return nullptr;
}

void TTransformFactory::updateControlList(CControl* control)
{
    if (!control)
        return;
    ControlList& list = controlList();
    const quint64 number = list.next++;
    // The key is a snapshot: remove() needs it unchanged to find the right set, even after the
    // control is renamed.
    Listing listing{control, CreatorKey{control->getNode(), control->getTitle(), control->getType()}};
    list.byKey[listing.key].insert(number);
    list.byControl[control].insert(number);
    list.listings.emplace(number, std::move(listing));
}

CControl* TTransformFactory::findCreator(const HNode* node, const QString& title, const QString& type,
                                         const CControl* except)
{
    const ControlList& list = controlList();
    const auto key = list.byKey.constFind(CreatorKey{node, title, type});
    if (key == list.byKey.constEnd())
        return nullptr;
    // Runs from the newest listing to the oldest: with numbers 2, 5 and 9, where 9 belongs to
    // except, 5 is tried next, then 2.
    for (auto number = key->rbegin(); number != key->rend(); ++number) {
        CControl* c = list.listings.at(*number).control;
        // A listed control may have been renamed or rebound since: it must still match.
        if (c && c != except && c->getTransform() && c->getNode() == node && c->getTitle() == title
            && c->getType() == type)
            return c;
    }
    return nullptr;
}

QList<CControl*> TTransformFactory::getControlList()
{
    QList<CControl*> controls;
    for (const auto& listing : controlList().listings)
        controls.append(listing.second.control);
    return controls;
}

void TTransformFactory::removeControlFromList(CControl* control)
{
    ControlList& list = controlList();
    const auto numbers = list.byControl.constFind(control);
    // The set is ordered, so its first number is the control's oldest listing.
    if (numbers != list.byControl.constEnd())
        list.remove(*numbers->begin());
}

void TTransformFactory::forgetControl(CControl* control)
{
    ControlList& list = controlList();
    const auto numbers = list.byControl.constFind(control);
    if (numbers == list.byControl.constEnd())
        return;
    // Copied because remove() erases from this very set and drops it with its last number, which
    // would invalidate a loop over the original. The control itself is not called, only its
    // address is compared.
    const std::set<quint64> all = *numbers;
    for (const quint64 number : all)
        list.remove(number);
}

void TTransformFactory::clearControlList()
{
    ControlList& list = controlList();
    list.listings.clear();
    list.byKey.clear();
    list.byControl.clear();
}
