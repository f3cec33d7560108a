#include "solver/SlotQueue.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>

namespace
{
// Pushes and pops in random runs against a std::deque, so that the ring grows while its oldest
// slot sits anywhere in it (also after a wrap) and shrinks to empty in between.
TEST(SlotQueue, KeepsFirstInFirstOutThroughGrowthAndWrapping)
{
    std::vector<Slot*> slots(10000);
    for (size_t i = 0; i < slots.size(); i++)
        slots[i] = reinterpret_cast<Slot*>(static_cast<uintptr_t>(8 * (i + 1)));
    SlotQueue queue;
    std::deque<Slot*> reference;
    std::mt19937 random(5);
    size_t next = 0;
    for (int round = 0; round < 400; round++)
    {
        const size_t pushes = random() % 90, pops = random() % 60;
        for (size_t i = 0; i < pushes; i++)
        {
            queue.push_back(slots[next % slots.size()]);
            reference.push_back(slots[next++ % slots.size()]);
        }
        for (size_t i = 0; i < pops && !reference.empty(); i++)
        {
            ASSERT_EQ(queue.front(), reference.front()) << "round " << round;
            queue.pop_front();
            reference.pop_front();
        }
        ASSERT_EQ(queue.size(), reference.size());
        ASSERT_EQ(queue.empty(), reference.empty());
    }
    EXPECT_GT(queue.Capacity(), SlotQueue::INITIAL_CAPACITY) << "the run never made the ring grow";
    while (!reference.empty())
    {
        ASSERT_EQ(queue.front(), reference.front());
        queue.pop_front();
        reference.pop_front();
    }
    EXPECT_TRUE(queue.empty());
    // Cleared, the ring keeps its size and starts again from the front.
    const size_t capacity = queue.Capacity();
    queue.push_back(slots[0]);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.Capacity(), capacity);
}
} // namespace
