/*
 * Checks a first-in, first-out queue whose entries can also be reached by key: reading an absent
 * key makes its value with the factory given to the constructor and puts it at the back, while
 * later reads and writes leave its place alone.
 */
#include "solver/QueueDictionary.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

TEST(QueueDictionary, ReadingCreatesOnceAndKeepsFirstArrivalOrder)
{
    int made = 0;
    QueueDictionary<std::string, std::vector<int>> queue(
        [&]
        {
            made++;
            return std::vector<int>{};
        });
    queue["A"].push_back(1);
    queue["B"].push_back(2);
    queue["A"].push_back(3); // same value object, A stays first
    // Three reads but two keys, so the factory ran twice.
    EXPECT_EQ(made, 2);
    auto [keyA, valueA] = queue.Dequeue();
    EXPECT_EQ(keyA, "A");
    EXPECT_EQ(valueA, (std::vector<int>{1, 3}));
    EXPECT_EQ(queue.Dequeue().first, "B");
    EXPECT_FALSE(queue.Any());
    EXPECT_THROW(queue.Dequeue(), std::logic_error);
    EXPECT_THROW(queue.Peek(), std::logic_error);
}

TEST(QueueDictionary, WritingKeepsPlaceAndDequeuedKeysComeBackFresh)
{
    QueueDictionary<std::string, int> queue([] { return 7; });
    queue.Set("A", 1);
    queue.Set("B", 2);
    // Replaces the value only; A stays ahead of B.
    queue.Set("A", 3);
    EXPECT_EQ(queue.Peek().first, "A");
    EXPECT_EQ(queue.Peek().second, 3);
    auto first = queue.Dequeue();
    EXPECT_EQ(first.first, "A");
    EXPECT_EQ(first.second, 3);
    // A read of a dequeued key makes a new value and queues it behind B.
    EXPECT_EQ(queue["A"], 7);
    EXPECT_EQ(queue.Dequeue().first, "B");
    EXPECT_EQ(queue.Dequeue().first, "A");
    // The read alone queues C, which gives Clear something to drop.
    queue["C"];
    queue.Clear();
    EXPECT_FALSE(queue.Any());
}
} // namespace
