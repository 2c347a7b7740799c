/*
 * Fans each transport operation out to the members in the order they were added, skipping null
 * entries. open and close merge the members' results into one, while the other operations return
 * nothing. The list holds plain pointers, and destroying the composite leaves the members alive,
 * so whoever deletes a member by other means must take it off the list first.
 */
#include "IComposite.h"

#include <utility>

IComposite::IComposite() = default;

IComposite::~IComposite() = default;

bool IComposite::open()
{
    bool ok = true;
    for (IInterface* member : std::as_const(m_members)) {
        // A failure is noted without leaving the loop: if the second of three members fails, the
        // third is still opened and the answer is false. An empty list answers true.
        if (member && !member->open())
            ok = false;
    }
    return ok;
}

bool IComposite::close()
{
    bool ok = true;
    for (IInterface* member : std::as_const(m_members)) {
        if (member && !member->close())
            ok = false;
    }
    return ok;
}

void IComposite::attach()
{
    for (IInterface* member : std::as_const(m_members)) {
        if (member)
            member->attach();
    }
}

void IComposite::release()
{
    for (IInterface* member : std::as_const(m_members)) {
        if (member)
            member->release();
    }
}

void IComposite::sendStatus()
{
    for (IInterface* member : std::as_const(m_members)) {
        if (member)
            member->sendStatus();
    }
}

void IComposite::trace()
{
    for (IInterface* member : std::as_const(m_members)) {
        if (member)
            member->trace();
    }
}

void IComposite::clearSubscriptions()
{
    for (IInterface* member : std::as_const(m_members)) {
        if (member)
            member->clearSubscriptions();
    }
}

void IComposite::addInterface(IInterface* member)
{
    if (member && !m_members.contains(member))
        m_members.append(member);
}

void IComposite::deleteInterface(IInterface* member)
{
    if (!member || !m_members.contains(member))
        return;
    // Removed before close(), so a callback that asks for the same deletion stops at the
    // membership test above.
    m_members.removeAll(member);
    member->close();
    delete member;
}

void IComposite::clearInterfaces(bool deleteMembers)
{
    // Take the list first so a member's close() that reaches back into this
    // composite sees a consistent (empty) list.
    const QList<IInterface*> members = std::exchange(m_members, {});
    // Here the members are neither closed nor deleted; they remain the caller's concern.
    if (!deleteMembers)
        return;
    for (IInterface* member : members) {
        if (member) {
            member->close();
            delete member;
        }
    }
}

int IComposite::getActiveCount() const
{
    int active = 0;
    for (IInterface* member : m_members) {
        if (member && member->getStatus())
            ++active;
    }
    return active;
}

IInterface* IComposite::getInterface(int index) const
{
    // Indexes shift down when an earlier member is removed, so an index should not be kept across
    // deleteInterface.
    if (index < 0 || index >= m_members.count())
        return nullptr;
    return m_members.at(index);
}
