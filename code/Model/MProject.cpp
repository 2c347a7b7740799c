#include "MProject.h"

QString MProject::s_exitPIN;

QString MProject::getDialogString() const { return m_facilityName; }

void MProject::reset() { m_facilityName = "SITE NAME"; }
