/*
 * Each frame the two keys flip flags, the culling flag is pushed to the sibling components, and
 * both flags then decide whether lines are drawn and what the text shows. Siblings are looked up
 * on the object at each use, so any of them may be absent. Counts and lines are read straight from
 * the registry's chunks and portal map.
 */
#include "culling/CullingDebug.h"

#include "culling/CullingData.h"
#include "culling/OcclusionCulling.h"
#include "culling/RangeCulling.h"
#include "engine/core/Extensions.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/UIText.h"
#include "solver/AbstractMap.h"

#include <fmt/format.h>

void CullingDebug::LateUpdate()
{
    if (Input::GetKeyDown(KeyCode::F4))
        DrawGeometry = !DrawGeometry;
    if (Input::GetKeyDown(KeyCode::F6))
        CullingOn = !CullingOn;
    // Applied every frame, not only on a key press, so a CullingOn set through its field takes
    // effect too.
    SetCulling(CullingOn);
    if (DrawGeometry)
        DrawLines();
    // The text shows with the debug lines, or while culling is off so that the state is plain.
    if (UIText* text = Object()->GetComponent<UIText>())
        text->Text = DrawGeometry || !CullingOn ? OverlayText() : std::string();
}

void CullingDebug::SetCulling(bool on)
{
    CullingOn = on;
    // The range culling first both ways: switched off, it puts every chunk back in the list, so that
    // the occlusion culling then draws the rooms of all of them again, not only of those in range.
    if (auto* range = Object()->GetComponent<RangeCulling>(); range && range->Enabled() != on)
        range->SetEnabled(on);
    // Comparing with Enabled() first keeps the call from every LateUpdate without effect while the
    // states agree.
    if (auto* occlusion = Object()->GetComponent<OcclusionCulling>(); occlusion && occlusion->Enabled() != on)
        occlusion->SetEnabled(on);
}

std::string CullingDebug::OverlayText() const
{
    auto* data = Object()->GetComponent<CullingData>();
    if (!data)
        return {};
    size_t portals = 0;
    // Counted from the map, where a portal has one place; the chunks' lists would count one on a
    // chunk border twice. A position with portals LEFT and BACK but none DOWN adds 2.
    for (const auto& [position, places] : data->PortalsByPosition())
        for (const auto& portal : places)
            portals += portal ? 1 : 0;
    size_t rooms = 0;
    for (const auto& [address, chunk] : data->Chunks)
        rooms += chunk->Rooms.size();
    std::string text = fmt::format("culling {}  rooms {}  portals {}  chunks in range {} of {}",
                                   CullingOn ? "on" : "off (F6)", rooms, portals, data->ChunksInRange.size(),
                                   data->Chunks.size());
    // Left out while culling is off, when the last pass no longer describes what is drawn.
    if (auto* occlusion = Object()->GetComponent<OcclusionCulling>(); occlusion && CullingOn)
    {
        const auto& pass = occlusion->LastPass();
        text += fmt::format("\nrooms drawn {}  portals entered {}  camera {}", pass.RoomsShown,
                            pass.PortalsEntered, pass.CameraInRoom ? "in a room" : "outside");
    }
    return text;
}

void CullingDebug::DrawLines() const
{
    auto* data = Object()->GetComponent<CullingData>();
    if (!data)
        return;
    Vec3 slot{AbstractMap::BLOCK_SIZE, AbstractMap::BLOCK_SIZE, AbstractMap::BLOCK_SIZE};
    for (const Chunk* chunk : data->ChunksInRange)
    {
        Extensions::Draw(chunk->Bounds, Color(0.5f, 0.5f, 0.5f));
        // At nine tenths of the slot size, boxes of neighbouring slots stay apart, so two rooms'
        // colours do not overlap.
        for (const auto& room : chunk->Rooms)
            for (const RoomSlot& s : room->Slots)
                Extensions::Draw(Box(data->GetWorldspacePosition(s.Position), slot * 0.9f), room->Color);
        for (const auto& portal : chunk->Portals)
            portal->Draw(portal->IsInside() ? Color::Yellow() : Color(0, 1, 1));
    }
}

void CullingDebug::DeclareFields(FieldList<CullingDebug>& fields)
{
    fields.Add("DrawGeometry", &CullingDebug::DrawGeometry).Add("CullingOn", &CullingDebug::CullingOn);
}
