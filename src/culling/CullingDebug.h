#pragma once

#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"

#include <string>

class CullingData;
class OcclusionCulling;
class RangeCulling;

// The culling made visible, on the map object beside the culling components: F4 toggles debug
// lines (portals, room colours, chunk boxes), F6 switches both culling components off and on, and
// an overlay text (a UIText on the same object, when there is one) reports rooms, portals, rooms
// drawn, portals entered and chunks in range. Main thread only.
class CullingDebug : public ComponentOf<CullingDebug>
{
public:
    // Whether portals, room slots and chunk boxes are drawn as debug lines (F4 toggles).
    bool DrawGeometry = false;
    // Whether the culling components are on (F6 toggles).
    bool CullingOn = true;

    // Reads F4 and F6, applies the culling switch, draws the lines and writes the overlay text.
    void LateUpdate() override;
    // Switches both culling components of this object on or off.
    void SetCulling(bool on);
    // The overlay text for the current state of the registry and the last culling pass.
    std::string OverlayText() const;
    // Debug lines for the chunks in range: their boxes, the slots of their rooms in the room's
    // colour, and their portals (yellow between rooms, cyan to the outside).
    void DrawLines() const;

    static void DeclareFields(FieldList<CullingDebug>& fields);
};
