/*
 * Maps a node type name to a newly allocated device-tree object through a chain of exact string
 * tests, where the first match decides the class. Several names share one class: the input and
 * output card lists both yield audio cards that differ only in the direction handed to the
 * constructor. The card type is used for audio and Dante cards and ignored for everything else. No
 * state is kept between calls apart from the constant name lists.
 */
#include "HNodeFactory.h"

#include "HAudioIO.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HDante.h"
#include "HGroup.h"
#include "HParameterSet.h"
#include "HParameterSetList.h"
#include "HQDXLink.h"
#include "HRCGroup.h"
#include "HRCRoom.h"

#include <QStringList>

HNode* HNodeFactory::getNode(const QString& className, const QString& cardType)
{
    // Built once, on the first call, and reused afterwards.
    static const QStringList chassisTypes = { "QDX", "TarselQdx", "Pelmet", "Qdc50", "Qdc5AEC", "Qdc70c" };
    static const QStringList inputCards = { "Input", "PstnRx", "VoipRx", "UsbRx" };
    static const QStringList outputCards = { "Output", "PstnTx", "VoipTx", "UsbTx" };
    static const QStringList notModelled = { "Mobrel", "Serialin", "Serialout", "GPO", "GPI", "DeviceNode" };

    if (className.isEmpty())
        return nullptr;
    if (chassisTypes.contains(className))
        return new HChassis();
    if (className == QLatin1String(HChassis::LoudspeakerType))
        return new HChassis(className);
    if (inputCards.contains(className))
        return new HAudioIO(cardType, HAudioIO::input);
    if (outputCards.contains(className))
        return new HAudioIO(cardType, HAudioIO::output);
    if (className == QLatin1String("QDXLinkTx") || className == QLatin1String("Torvane"))
        return new HQDXLink();
    if (className == QLatin1String("DanteRx"))
        return new HDante(cardType, HAudioIO::input);
    if (className == QLatin1String("DanteTx"))
        return new HDante(cardType, HAudioIO::output);
    // This test has to stay ahead of the fallback at the end, which would otherwise turn these
    // names into blocks.
    if (notModelled.contains(className))
        return nullptr;
    if (className == QLatin1String("Group"))
        return new HGroup();
    if (className == QLatin1String("RCGroup"))
        return new HRCGroup();
    if (className == QLatin1String("RCRoom"))
        return new HRCRoom();
    if (className == QLatin1String("ParameterSet"))
        return new HParameterSet();
    if (className == QLatin1String("PanelList"))
        return new HParameterSetList();
    return new HBlock();
}
