#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

class Module;

// A bit set over the module indices of a catalogue, with a cached Shannon entropy of its members'
// selection weights. Tail bits at or beyond the catalogue size are never members. A set made with
// Of() is bound to the catalogue it was made for and never looks at the current one; a set made
// by the other constructors follows ModuleData::Current(). Sets of up to 256 modules keep their
// words inline, so copying one allocates nothing. One thread at a time; the catalogue's neighbour
// sets are read-only and may be read by any thread.
class ModuleSet
{
public:
    static constexpr int bitsPerItem = 64;

    // Forward iterator over the members in ascending index order.
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Module;
        using difference_type = std::ptrdiff_t;
        using pointer = const Module*;
        using reference = const Module&;

        Iterator() = default;
        const Module& operator*() const;
        const Module* operator->() const { return &**this; }
        Iterator& operator++()
        {
            advance();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            advance();
            return old;
        }
        bool operator==(const Iterator& o) const { return index == o.index; }
        // Index of the current member.
        int Index() const { return index; }

    private:
        friend class ModuleSet;
        Iterator(const uint64_t* words, int wordCount, int limit, const Module* modules);
        void advance();
        void seek(int from);

        const uint64_t* words = nullptr;
        const Module* modules = nullptr;
        int wordCount = 0;
        int limit = 0;
        int index = 0;
    };

    // An empty set (or, with initializeFull, every bit of every word set) sized for the current
    // catalogue.
    explicit ModuleSet(bool initializeFull = false);
    // The set of the given modules.
    explicit ModuleSet(std::span<const Module* const> source);
    // A copy; brings the source's entropy cache up to date first and takes its value. Inline: a
    // fresh map copies the full set into every slot.
    ModuleSet(const ModuleSet& source)
        : wordCount(source.wordCount), boundModules(source.boundModules), boundCount(source.boundCount),
          inlineWords(source.inlineWords), entropy(source.Entropy()), entropyOutdated(false)
    {
        if (source.heapWords)
            copyHeapWords(source);
    }
    // Moves the words; the source is left an empty one-word set.
    ModuleSet(ModuleSet&& source) noexcept;
    ModuleSet& operator=(const ModuleSet& source);
    ModuleSet& operator=(ModuleSet&& source) noexcept;
    ~ModuleSet() = default;

    // The set of the given modules.
    static ModuleSet FromEnumerable(std::span<const Module* const> source) { return ModuleSet(source); }
    // An empty (or full) set for a catalogue of moduleCount modules, current or not yet.
    static ModuleSet Sized(int moduleCount, bool initializeFull = false);
    // An empty (or full) set bound to catalogue (not empty), which must outlive the set and its
    // copies. Any thread.
    static ModuleSet Of(std::span<const Module> catalogue, bool initializeFull = false);
    // Binds the set to catalogue from now on; the word count must fit it (asserted).
    void Bind(std::span<const Module> catalogue);
    // The catalogue the set is bound to, or the current one for an unbound set.
    std::span<const Module> Catalogue() const;
    // A set holding exactly the given stored words (their count fixes the set's length).
    static ModuleSet FromWords(std::span<const int64_t> words);

    // Number of members.
    int Count() const;
    // Every module of the current catalogue is a member.
    bool Full() const;
    // No module is a member.
    bool Empty() const;
    // Shannon entropy of the members' weights, recomputed only after a change. Undefined (NaN)
    // for an empty set.
    float Entropy() const;
    // Whether the cached entropy is outdated.
    bool EntropyOutdated() const { return entropyOutdated; }
    // Membership; an index at or beyond 64 times the word count throws std::out_of_range.
    bool Contains(const Module& module) const;
    bool Contains(int index) const
    {
        checkIndex(index);
        return (words()[index >> 6] >> (index & 63)) & 1u;
    }
    // Always false: sets are never read-only.
    bool IsReadOnly() const { return false; }

    // Adds a module (throws std::out_of_range for an index beyond the words).
    void Add(const Module& module);
    void Add(int index);
    // Removes a module; true if it was a member (throws std::out_of_range like Add).
    bool Remove(const Module& module);
    bool Remove(int index);
    // Removes every member.
    void Clear();
    // Keeps only members of other (throws std::out_of_range when other has fewer words).
    void Intersect(const ModuleSet& other);
    // Adds every member of other (throws like Intersect).
    void Add(const ModuleSet& other);
    // Removes every member of other (throws like Intersect).
    void Remove(const ModuleSet& other);
    // Adds the members whose bits are set in bits (WordCount() words, no bit at or beyond the
    // catalogue's size); for the solver's masks.
    void AddWords(const uint64_t* bits)
    {
        uint64_t* w = words();
        for (int i = 0; i < wordCount; i++)
            w[i] |= bits[i];
        entropyOutdated = true;
    }
    // Makes the members those of other (same word count, asserted) without computing any
    // entropy: the cache is marked outdated. For the solver's work sets.
    void Assign(const ModuleSet& other);

    // Writes the members in order into array from arrayIndex on; throws std::out_of_range after
    // writing what fits when the array is too short.
    void CopyTo(std::span<const Module*> array, int arrayIndex) const;
    // The members as a list, in ascending index order.
    std::vector<const Module*> ToVector() const;

    Iterator begin() const;
    Iterator end() const;

    // The words as stored (signed), for writing the set to a file.
    std::vector<int64_t> ToWords() const;
    // Number of 64-bit words.
    int WordCount() const { return wordCount; }
    // Raw access to the words.
    std::span<const uint64_t> Words() const { return {words(), static_cast<size_t>(wordCount)}; }

private:
    static constexpr int INLINE_WORDS = 4;

    ModuleSet(int wordCount, bool initializeFull);
    uint64_t* words() { return heapWords ? heapWords.get() : inlineWords.data(); }
    const uint64_t* words() const { return heapWords ? heapWords.get() : inlineWords.data(); }
    void checkIndex(int index) const;
    // Gives the set heap words of its own holding source's (a set of more than INLINE_WORDS).
    void copyHeapWords(const ModuleSet& source);
    void checkOther(const ModuleSet& other) const;
    static int countBits(uint64_t word) { return std::popcount(word); }
    uint64_t lastItemUsageMask() const;
    float calculateEntropy() const;

    int moduleLimit() const;

    int wordCount = 0;
    // The bound catalogue (null: the current one).
    const Module* boundModules = nullptr;
    int boundCount = 0;
    std::array<uint64_t, INLINE_WORDS> inlineWords{};
    std::unique_ptr<uint64_t[]> heapWords;
    mutable float entropy = 0.0f;
    mutable bool entropyOutdated = true;
};
