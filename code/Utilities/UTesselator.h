#pragma once

// Process-wide tesselator of the region widgets' polygons.
class UTesselator
{
public:
    static UTesselator* instance();
    virtual ~UTesselator();

private:
    UTesselator() = default;
    static UTesselator* s_instance;
};
