/*
 * Builds one module's status queries from a per-index table, sends them as a single batch and
 * counts the replies until all are in. Queries are appended and the reply count runs on, so
 * resetAndCleanModuleObject has to come between two refreshes. That reset also cuts the outgoing
 * signal, so a listener must connect again for the next cycle.
 */
#include "DeviceStatusInterfaceVRA60ModuleObject.h"

#include "PProtocol.h"
#include "TText.h"

namespace {

// Request types of each module's batch: fault, warning, driver faults, (version on module 1 only), four temperatures.
QList<int> requestTypesOfModule(int index)
{
    switch (index) {
    case 1: return {9, 12, 15, 18, 21, 22, 23, 24};
    case 2: return {10, 13, 16, 25, 26, 27, 28};
    case 3: return {11, 14, 17, 29, 30, 31, 32};
    default: return {};
    }
}

} // namespace

DeviceStatusInterfaceVRA60ModuleObject::DeviceStatusInterfaceVRA60ModuleObject(QObject* parent) : QObject(parent)
{
}

DeviceStatusInterfaceVRA60ModuleObject::~DeviceStatusInterfaceVRA60ModuleObject()
{
    resetAndCleanModuleObject();
}

void DeviceStatusInterfaceVRA60ModuleObject::populateTransformListForVRA60ForCurrentVRA60ModuleIndex()
{
    for (int type : requestTypesOfModule(m_moduleIndex)) {
        auto* text = new TText;
        text->setRequestType(type);
        m_transforms.append(text);
    }
}

void DeviceStatusInterfaceVRA60ModuleObject::refreshModuleData()
{
    populateTransformListForVRA60ForCurrentVRA60ModuleIndex();
    QList<TTransform*> batch;
    for (TText* text : std::as_const(m_transforms)) {
        connect(text, SIGNAL(replyValueReady()), this, SLOT(responseReceivedForTransform()));
        batch.append(text);
    }
    if (m_protocol && !batch.isEmpty())
        m_protocol->send(batch);
}

void DeviceStatusInterfaceVRA60ModuleObject::responseReceivedForTransform()
{
    // Module 1 has eight queries, so the eighth reply raises the signal; modules 2 and 3 are done
    // at seven.
    if (++m_replies == m_transforms.size())
        emit moduleObjectDataReady();
}

void DeviceStatusInterfaceVRA60ModuleObject::resetAndCleanModuleObject()
{
    m_replies = 0;
    for (TText* text : std::as_const(m_transforms)) {
        // Deletion is deferred, so without this a late reply could still count towards the next
        // cycle.
        text->disconnect();
        text->deleteLater();
    }
    disconnect();
    m_transforms.clear();
}
