/*
 * Takes pairs of OrderedMutex objects in different orders and checks which pairs are reported. A
 * replaced failure handler collects the messages in a list shared by the whole file, so a
 * violation can be inspected and the test goes on. The fixture switches the checks on and puts the
 * earlier state back afterwards.
 */
#include "engine/core/LockOrder.h"

#include "engine/core/DebugChecks.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> reported;

void record(const std::string& message)
{
    reported.push_back(message);
}

// Turns the self-checks on (in every build) with a handler that records instead of aborting.
class LockOrderTest : public ::testing::Test
{
protected:
    // SetFailureHandler returns the handler it replaces, which is kept for the destructor.
    LockOrderTest() : wasEnabled(DebugChecks::Enabled()), previous(DebugChecks::SetFailureHandler(&record))
    {
        DebugChecks::SetEnabled(true);
        reported.clear();
    }
    ~LockOrderTest() override
    {
        // The handler and the switch belong to the whole process; left changed, they would affect
        // later tests.
        DebugChecks::SetFailureHandler(previous);
        DebugChecks::SetEnabled(wasEnabled);
    }

    bool wasEnabled;
    DebugChecks::Handler previous;
    // Ranks must rise in the order of locking: 10 before 20 is fine. The lonely mutex may not be
    // combined with another, whatever the ranks.
    OrderedMutex outer{"outer", 10};
    OrderedMutex inner{"inner", 20};
    OrderedMutex lonely{"lonely", 0, true};
};

TEST_F(LockOrderTest, PairsInRisingRankPassAndAReversedOrLonelyPairIsReportedNamingBoth)
{
    struct Case
    {
        const char* What;
        OrderedMutex* First;
        OrderedMutex* Second;
        bool TryLock;
        const char* Reported; // "" when the pair is in order
    };
    const Case cases[] = {
        {"rising rank", &outer, &inner, false, ""},
        {"each alone", &lonely, nullptr, false, ""},
        {"reversed", &inner, &outer, false, "taking 'outer' (rank 10) while holding 'inner' (rank 20)"},
        {"reversed by a try-lock", &inner, &outer, true, "while holding 'inner'"},
        {"a lonely lock under another", &outer, &lonely, false, "'lonely' (rank 0) is never held with"},
        {"another under a lonely lock", &lonely, &inner, false, "'lonely' (rank 0) is never held with"},
    };
    for (const Case& c : cases)
    {
        reported.clear();
        {
            std::lock_guard first(*c.First);
            EXPECT_TRUE(c.First->HeldByThisThread()) << c.What;
            if (c.Second)
            {
                if (c.TryLock)
                {
                    // The try-lock succeeds because the mutex is free, yet the order is still
                    // reported.
                    ASSERT_TRUE(c.Second->try_lock()) << c.What;
                    c.Second->unlock();
                }
                else
                    std::lock_guard second(*c.Second);
            }
        }
        EXPECT_FALSE(c.First->HeldByThisThread()) << c.What;
        if (std::string(c.Reported).empty())
            EXPECT_TRUE(reported.empty()) << c.What << ": " << (reported.empty() ? "" : reported[0]);
        else
        {
            // Stops the test here if the list is empty, before reported[0] is read.
            ASSERT_EQ(reported.size(), 1u) << c.What;
            EXPECT_NE(reported[0].find("lock order: "), std::string::npos) << reported[0];
            EXPECT_NE(reported[0].find(c.Reported), std::string::npos) << reported[0];
        }
    }
    // With the checks off nothing is looked at.
    DebugChecks::SetEnabled(false);
    reported.clear();
    {
        // The reversed pair from the table, now without a report.
        std::lock_guard first(inner);
        std::lock_guard second(outer);
    }
    EXPECT_TRUE(reported.empty());
}
} // namespace
