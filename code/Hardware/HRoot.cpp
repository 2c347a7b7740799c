#include "HRoot.h"

HRoot::HRoot() = default;

HRoot::~HRoot() = default;

QString HRoot::getCategory()
{
    return QStringLiteral("Root");
}
