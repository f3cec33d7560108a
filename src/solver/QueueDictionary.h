#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

// A map whose keys are also kept in first-in, first-out order. Reading a missing key creates its
// value with the generator and queues the key. Not synchronised: one thread uses an instance.
template <class TKey, class TValue, class Hash = std::hash<TKey>> class QueueDictionary
{
public:
    // An empty queue whose missing values are made by generator.
    explicit QueueDictionary(std::function<TValue()> generator) : generator(std::move(generator)) {}

    // The value for key, created and queued at the back when missing. The reference stays valid
    // until the key is dequeued or the queue cleared.
    TValue& operator[](const TKey& key)
    {
        auto found = dict.find(key);
        if (found == dict.end())
        {
            found = dict.emplace(key, generator()).first;
            queue.push_back(key);
        }
        return found->second;
    }
    // Stores value under key; a new key is queued at the back, an existing one keeps its place.
    void Set(const TKey& key, TValue value)
    {
        auto [found, inserted] = dict.insert_or_assign(key, std::move(value));
        if (inserted)
            queue.push_back(key);
    }
    // The oldest key and its value; throws std::logic_error when empty.
    std::pair<TKey, TValue&> Peek()
    {
        if (queue.empty())
            throw std::logic_error("Queue empty.");
        return {queue.front(), dict.at(queue.front())};
    }
    // Removes and returns the oldest key with its value; throws std::logic_error when empty.
    std::pair<TKey, TValue> Dequeue()
    {
        if (queue.empty())
            throw std::logic_error("Queue empty.");
        TKey key = queue.front();
        queue.pop_front();
        auto node = dict.extract(key);
        return {std::move(key), std::move(node.mapped())};
    }
    // Whether any key is queued.
    bool Any() const { return !queue.empty(); }
    // Number of queued keys.
    size_t Count() const { return queue.size(); }
    // Forgets every key and value.
    void Clear()
    {
        dict.clear();
        queue.clear();
    }

private:
    std::deque<TKey> queue;
    std::unordered_map<TKey, TValue, Hash> dict;
    std::function<TValue()> generator;
};
