#include "TTransformFactory.h"

#include "TBin8.h"
#include "TChrL.h"
#include "TGrpV.h"
#include "THexL.h"
#include "TPassThrough.h"
#include "TStrL.h"
#include "TStrV.h"
#include "TText.h"

#include <QDebug>

QList<CControl*> TTransformFactory::m_controlList;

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
    if (control)
        m_controlList.append(control);
}

void TTransformFactory::removeControlFromList(CControl* control)
{
    m_controlList.removeOne(control);
}

void TTransformFactory::forgetControl(CControl* control)
{
    m_controlList.removeAll(control);
}
