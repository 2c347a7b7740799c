#pragma once

#include "IInterface.h"

#include <QList>

// A transport that forwards to a list of transports. The central model keeps
// one to count the transports of the open design that are online. Members are
// not owned unless clearInterfaces(true) or deleteInterface() is used.
class IComposite : public IInterface
{
    Q_OBJECT

public:
    IComposite();
    ~IComposite() override;

    // --- forwarded operations -------------------------------------------
    /// Opens every member; true unless a member failed (all are still tried).
    bool open() override;
    /// Closes every member; true unless a member failed (all are still tried).
    bool close() override;
    void attach() override;
    void release() override;
    void sendStatus() override;
    void trace() override;
    void clearSubscriptions() override;

    // --- membership ------------------------------------------------------
    /// Appends a transport unless it is null or already a member.
    void addInterface(IInterface* member);
    /// Removes a member, closes it and deletes it; nothing for a non-member.
    void deleteInterface(IInterface* member);
    /// Empties the list; with deleteMembers, closes and deletes each member first.
    void clearInterfaces(bool deleteMembers);
    /// Number of list entries.
    int getCount() const { return m_members.count(); }
    /// Number of members whose link is up.
    int getActiveCount() const;
    /// The member at index, null out of range.
    IInterface* getInterface(int index) const;

private:
    QList<IInterface*> m_members;
};
