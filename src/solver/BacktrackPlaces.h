#pragma once

#include "engine/math/Vec3i.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Where the collapse runs failed lately, each place with its own backtracking series. A failure
// within REACH cells (along every axis) of the failure that opened a place belongs to that place,
// and the place's series says how far its undo goes (AbstractMap::Collapse). Failures far apart
// are different contradictions: one of them repeating does not make the others take back more.
// Not synchronised: the solver's thread only.
class BacktrackPlaces
{
public:
    // How near, in cells along each axis, a failure must be to a place's first one to belong there.
    static constexpr int REACH = 16;
    // Places kept at most; once all are taken, a failure near none of them joins the nearest.
    static constexpr size_t CAPACITY = 16;

    struct Place
    {
        // Where the place's first failure was.
        Vec3i Origin;
        // History depth of the failure that last started the series, and how many collapses the
        // last undo of the series took back (0 for a place that has no series yet).
        int Barrier = 0;
        int Amount = 0;
        // How often in a row the neighbourhood of the place was made again from scratch (each
        // time reaching wider than the last), and the map's collapse count at the last time.
        int Restarts = 0;
        int64_t RestartedAt = 0;
    };

    // The place that a failure at position belongs to; a new place, with no series, when position
    // is near none.
    Place& At(Vec3i position);
    // Forgets every place (the history their depths refer to is gone).
    void Clear() { used = 0; }
    // Ends every place's series but keeps the places and their restarts (the history was given
    // up for good, so no depth of it means anything now).
    void EndSeries()
    {
        for (size_t i = 0; i < used; i++)
            places[i].Barrier = places[i].Amount = 0;
    }
    // Places held.
    size_t Size() const { return used; }

private:
    std::array<Place, CAPACITY> places{};
    size_t used = 0;
};
