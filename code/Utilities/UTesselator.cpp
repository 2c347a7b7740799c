/*
 * Creates the shared instance on first use; deleting it lets the next call make another.
 */
#include "UTesselator.h"

UTesselator* UTesselator::s_instance = nullptr;

UTesselator* UTesselator::instance()
{
    if (!s_instance)
        s_instance = new UTesselator();
    return s_instance;
}

UTesselator::~UTesselator()
{
    if (s_instance == this)
        s_instance = nullptr;
}
