#include "solver/BacktrackPlaces.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int R = BacktrackPlaces::REACH;

struct PlaceCase
{
    const char* name;
    // Failures in order; the last one is looked at.
    std::vector<Vec3i> failures;
    // The first failure of the place the last one joins, and the places held then.
    Vec3i origin;
    size_t places;
};

class BacktrackPlacesCases : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(BacktrackPlacesCases, AFailureJoinsThePlaceNearItsFirstFailure)
{
    const PlaceCase& c = GetParam();
    BacktrackPlaces places;
    BacktrackPlaces::Place* last = nullptr;
    for (Vec3i failure : c.failures)
    {
        last = &places.At(failure);
        last->Amount = 1; // as the solver does: the place has a series from now on
    }
    EXPECT_EQ(last->Origin, c.origin);
    EXPECT_EQ(places.Size(), c.places);
}

std::vector<Vec3i> spreadPlaces(Vec3i last)
{
    std::vector<Vec3i> failures;
    for (size_t i = 0; i < BacktrackPlaces::CAPACITY; i++)
        failures.push_back({static_cast<int>(i) * 3 * R, 0, 0});
    failures.push_back(last);
    return failures;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BacktrackPlacesCases,
    testing::Values(PlaceCase{"first", {{5, 1, 5}}, {5, 1, 5}, 1},
                    PlaceCase{"within_reach", {{5, 1, 5}, {5 + R, 1 - R, 5 - R}}, {5, 1, 5}, 1},
                    PlaceCase{"beyond_reach_in_x", {{5, 1, 5}, {6 + R, 1, 5}}, {6 + R, 1, 5}, 2},
                    PlaceCase{"beyond_reach_in_y", {{5, 1, 5}, {5, 2 + R, 5}}, {5, 2 + R, 5}, 2},
                    // Reach is counted from the first failure, not from the later ones.
                    PlaceCase{"no_drift", {{0, 0, 0}, {R, 0, 0}, {2 * R, 0, 0}}, {2 * R, 0, 0}, 2},
                    PlaceCase{
                        "nearest_of_two", {{0, 0, 0}, {3 * R, 0, 0}, {2 * R + 1, 0, 0}}, {3 * R, 0, 0}, 2},
                    PlaceCase{"full_joins_nearest",
                              spreadPlaces({100 * R, 0, 0}),
                              {static_cast<int>(BacktrackPlaces::CAPACITY - 1) * 3 * R, 0, 0},
                              BacktrackPlaces::CAPACITY}),
    [](const auto& info) { return info.param.name; });

TEST(BacktrackPlaces, ClearForgetsEveryPlaceAndItsSeries)
{
    BacktrackPlaces places;
    BacktrackPlaces::Place& place = places.At({1, 2, 3});
    place.Barrier = 40;
    place.Amount = 6;
    places.At({100, 2, 3}).Amount = 1;
    places.Clear();
    EXPECT_EQ(places.Size(), 0u);
    const BacktrackPlaces::Place& again = places.At({1, 2, 3});
    EXPECT_EQ(again.Amount, 0);
    EXPECT_EQ(again.Barrier, 0);
    EXPECT_EQ(places.Size(), 1u);
}
} // namespace
