/*
 * Checks a fixed-size stack that, when full, gives up its oldest entry to OnOverflow to make room
 * for a new one. Count is what can still be popped, while TotalCount also includes the entries
 * lost that way.
 */
#include "solver/RingBuffer.h"

#include <gtest/gtest.h>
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
    EXPECT_EQ(buffer.TotalCount(), 4);
    EXPECT_EQ(buffer.Peek(), "d");
    EXPECT_EQ(buffer.Pop(), "d");
    EXPECT_EQ(buffer.Pop(), "c");
    EXPECT_EQ(buffer.Pop(), "b");
    EXPECT_EQ(buffer.Count(), 0);
    // Four pushes less three pops leave 1: the lost "a" is still counted.
    EXPECT_EQ(buffer.TotalCount(), 1);
    EXPECT_FALSE(buffer.Any());
    EXPECT_THROW(buffer.Pop(), std::logic_error);
    EXPECT_THROW(buffer.Peek(), std::logic_error);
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
    buffer.Push(1);
    buffer.Pop();
    buffer.Push(2);
    buffer.Push(3);
    // Popping 1 freed its place, so 2, 3 and 4 just fill the three places.
    buffer.Push(4);
    EXPECT_EQ(overflows, 0);
    EXPECT_EQ(buffer.Count(), 3);
    // Wrapping many times keeps the newest Size items, newest first.
    for (int i = 5; i < 100; i++)
        buffer.Push(i);
    // The buffer was full before the loop, so each of the 95 pushes from 5 to 99 drops one.
    EXPECT_EQ(overflows, 95);
    EXPECT_EQ(buffer.Pop(), 99);
    EXPECT_EQ(buffer.Pop(), 98);
    EXPECT_EQ(buffer.Pop(), 97);
}
} // namespace
