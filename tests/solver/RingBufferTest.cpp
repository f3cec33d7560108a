/*
 * Checks a bounded last-in, first-out buffer that drops its oldest item when a push finds it full,
 * and reports that item through OnOverflow. The tests follow the two counts, the items held and
 * the items still to be popped in total, through overflow, wrapping and pops. The last test runs a
 * buffer with reserved room beside a plain one as its reference.
 */
#include "solver/RingBuffer.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
TEST(RingBuffer, OverflowReportsTheOldestAndTotalCountKeepsCounting)
{
    RingBuffer<std::string> buffer(3);
    std::vector<std::string> overflowed;
    buffer.OnOverflow = [&](std::string& item)
    {
        overflowed.push_back(item);
    };
    for (const char* item : {"a", "b", "c"})
        buffer.Push(item);
    EXPECT_TRUE(overflowed.empty());
    buffer.Push("d");
    EXPECT_EQ(overflowed, std::vector<std::string>{"a"});
    EXPECT_EQ(buffer.Count(), 3);
    // Three items are held and one has overflowed: 3 + 1 = 4. Pops lower this count too, so three
    // of them leave 1 for the lost "a".
    EXPECT_EQ(buffer.TotalCount(), 4);
    EXPECT_EQ(buffer.Peek(), "d");
    EXPECT_EQ(buffer.Pop(), "d");
    EXPECT_EQ(buffer.Pop(), "c");
    EXPECT_EQ(buffer.Pop(), "b");
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.TotalCount(), 1);
    EXPECT_FALSE(buffer.Any());
    EXPECT_THROW(buffer.Pop(), std::logic_error);
    EXPECT_THROW(buffer.Peek(), std::logic_error);
    // The refused Pop must throw before it touches the count.
    EXPECT_EQ(buffer.TotalCount(), 1);
}

TEST(RingBuffer, PoppedEntriesAreNeverReportedAsOverflow)
{
    RingBuffer<int> buffer(3);
    int overflows = 0;
    buffer.OnOverflow = [&](int&)
    {
        overflows++;
    };
    // The push and pop move the start of the ring, so the next three items fill it across the
    // wrap. The place that held 1 is reused without a report.
    buffer.Push(1);
    buffer.Pop();
    buffer.Push(2);
    buffer.Push(3);
    buffer.Push(4);
    EXPECT_EQ(overflows, 0);
    EXPECT_EQ(buffer.Count(), 3);
    // Wrapping many times keeps the newest Size items, newest first.
    for (int i = 5; i < 100; i++)
        buffer.Push(i);
    // The loop pushes 5 to 99 into a full buffer, 95 items, and each drives out one.
    EXPECT_EQ(overflows, 95);
    EXPECT_EQ(buffer.Pop(), 99);
    EXPECT_EQ(buffer.Pop(), 98);
    EXPECT_EQ(buffer.Pop(), 97);
}
// Room reserved up front, less than, equal to or beyond the capacity, changes nothing a caller
// sees: the same items come back in the same order and the same ones overflow as without it,
// through growth, wrapping and pops that empty the buffer in between.
TEST(RingBuffer, ReservedRoomBehavesLikeGrowingOnDemand)
{
    struct Case
    {
        int size;
        int reserved;
    };
    const Case cases[] = {{5, 0}, {5, 2}, {5, 5}, {5, 9}, {100, 30}, {100, 100}, {3000, 577}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << ", reserved " << c.reserved);
        RingBuffer<int> plain(c.size), reserved(c.size);
        reserved.Reserve(c.reserved);
        std::vector<int> plainLost, reservedLost;
        plain.OnOverflow = [&](int& item)
        {
            plainLost.push_back(item);
        };
        reserved.OnOverflow = [&](int& item)
        {
            reservedLost.push_back(item);
        };
        // The seed depends only on the case, so a failing round comes back on the next run.
        std::mt19937 random(static_cast<unsigned>(c.size + c.reserved));
        int next = 0;
        for (int round = 0; round < 60; round++)
        {
            // Draws 0 to 2 * size - 1 pushes against at most size pops. For size 5 that is up to 9
            // against 5, so the buffer fills and overflows over the rounds.
            const int pushes = static_cast<int>(random() % static_cast<unsigned>(2 * c.size));
            for (int i = 0; i < pushes; i++, next++)
            {
                plain.Push(next);
                reserved.Push(next);
            }
            const int pops = static_cast<int>(random() % static_cast<unsigned>(c.size + 1));
            // The plain buffer alone decides when to stop; if the reserved one held fewer items,
            // its Pop would throw.
            for (int i = 0; i < pops && plain.Any(); i++)
                ASSERT_EQ(reserved.Pop(), plain.Pop()) << "round " << round;
            ASSERT_EQ(reserved.Count(), plain.Count());
            ASSERT_EQ(reserved.TotalCount(), plain.TotalCount());
        }
        EXPECT_EQ(reservedLost, plainLost);
        EXPECT_FALSE(plainLost.empty()) << "the run never overflowed";
        while (plain.Any())
            ASSERT_EQ(reserved.Pop(), plain.Pop());
        EXPECT_FALSE(reserved.Any());
    }
}
} // namespace
