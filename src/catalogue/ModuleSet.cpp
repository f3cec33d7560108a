/*
 * Keeps a set of catalogue modules as 64-bit words, where bit k stands for the module with index
 * k, and answers membership, counting, set algebra and weight entropy from them. Up to four words
 * live inside the object and longer sets use a heap array; words() hides the difference. A full
 * fill also sets the unused tail bits of the last word, so counting and the full and empty tests
 * mask them, and iteration stops at the module limit. Adding or removing members marks the cached
 * entropy outdated, and Entropy() recomputes it on the next request by iterating over the members.
 */
#include "catalogue/ModuleSet.h"

#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
// Rounds up to whole words: 64 modules take one word, 65 take (65 + 63) / 64 = 2. An empty
// catalogue still gets one, because Count, Full and Empty read the word at wordCount - 1.
int wordsFor(int moduleCount)
{
    return moduleCount <= 0 ? 1 : (moduleCount + 63) / 64;
}
int currentCount()
{
    return static_cast<int>(ModuleData::Current().size());
}
} // namespace

ModuleSet::ModuleSet(int wordCount, bool initializeFull) : wordCount(wordCount)
{
    if (wordCount > INLINE_WORDS)
        heapWords = std::make_unique<uint64_t[]>(wordCount);
    // Sets the tail bits too: for 70 modules, all 128 bits of the two words become 1.
    if (initializeFull)
        std::memset(words(), 0xFF, sizeof(uint64_t) * wordCount);
    else
        std::memset(words(), 0, sizeof(uint64_t) * wordCount);
}

ModuleSet::ModuleSet(bool initializeFull) : ModuleSet(wordsFor(currentCount()), initializeFull) {}

ModuleSet::ModuleSet(std::span<const Module* const> source) : ModuleSet(false)
{
    for (const Module* module : source)
        Add(*module);
}

void ModuleSet::copyHeapWords(const ModuleSet& source)
{
    // Left uninitialised because the copy below fills every word.
    heapWords = std::make_unique_for_overwrite<uint64_t[]>(static_cast<size_t>(wordCount));
    std::memcpy(heapWords.get(), source.heapWords.get(), sizeof(uint64_t) * wordCount);
}

// A moved-from set becomes an empty one-word set: with its heap words gone, keeping a larger
// word count would make every later access run past the inline words.
ModuleSet::ModuleSet(ModuleSet&& source) noexcept
    : wordCount(source.wordCount), boundModules(source.boundModules), boundCount(source.boundCount),
      inlineWords(source.inlineWords), heapWords(std::move(source.heapWords)), entropy(source.entropy),
      entropyOutdated(source.entropyOutdated)
{
    source.wordCount = 1;
    // Copying the inline array leaves the source's bits in place, so they are cleared here to
    // empty it.
    source.inlineWords = {};
    source.entropyOutdated = true;
}

ModuleSet& ModuleSet::operator=(const ModuleSet& source)
{
    if (this == &source)
        return *this;
    // With equal word counts the existing storage already has the right size and is reused,
    // without allocating.
    if (wordCount != source.wordCount)
    {
        wordCount = source.wordCount;
        // Dropping the heap array for a short set makes words() fall back to the inline words.
        heapWords = wordCount > INLINE_WORDS ? std::make_unique<uint64_t[]>(wordCount) : nullptr;
    }
    boundModules = source.boundModules;
    boundCount = source.boundCount;
    std::memcpy(words(), source.words(), sizeof(uint64_t) * wordCount);
    // May compute and cache the entropy in the source as well, although it is const.
    entropy = source.Entropy();
    entropyOutdated = false;
    return *this;
}

ModuleSet& ModuleSet::operator=(ModuleSet&& source) noexcept
{
    if (this == &source)
        return *this;
    wordCount = source.wordCount;
    boundModules = source.boundModules;
    boundCount = source.boundCount;
    inlineWords = source.inlineWords;
    heapWords = std::move(source.heapWords);
    entropy = source.entropy;
    entropyOutdated = source.entropyOutdated;
    source.wordCount = 1;
    source.inlineWords = {};
    source.entropyOutdated = true;
    return *this;
}

ModuleSet ModuleSet::Sized(int moduleCount, bool initializeFull)
{
    return ModuleSet(wordsFor(moduleCount), initializeFull);
}

ModuleSet ModuleSet::Of(std::span<const Module> catalogue, bool initializeFull)
{
    assert(!catalogue.empty() && "a set is bound to a catalogue with modules");
    ModuleSet set(wordsFor(static_cast<int>(catalogue.size())), initializeFull);
    set.boundModules = catalogue.data();
    set.boundCount = static_cast<int>(catalogue.size());
    return set;
}

void ModuleSet::Bind(std::span<const Module> catalogue)
{
    assert(wordsFor(static_cast<int>(catalogue.size())) <= wordCount &&
           "the set is too short for the catalogue");
    // The bits stay as they are; bit k now stands for catalogue[k].
    boundModules = catalogue.data();
    boundCount = static_cast<int>(catalogue.size());
}

std::span<const Module> ModuleSet::Catalogue() const
{
    if (boundModules)
        return {boundModules, static_cast<size_t>(boundCount)};
    // Looked up on each call, so an unbound set follows a change of the current catalogue.
    return ModuleData::Current();
}

int ModuleSet::moduleLimit() const
{
    return boundModules ? boundCount : currentCount();
}

ModuleSet ModuleSet::FromWords(std::span<const int64_t> stored)
{
    // At least one word even for an empty list, which then gives an empty set. The result is
    // unbound.
    ModuleSet set(std::max<int>(1, static_cast<int>(stored.size())), false);
    for (size_t i = 0; i < stored.size(); i++)
        set.words()[i] = static_cast<uint64_t>(stored[i]);
    return set;
}

// The bound is the words' capacity, not the catalogue's size: with 70 modules, indices up to 127
// pass.
void ModuleSet::checkIndex(int index) const
{
    if (index < 0 || index >= wordCount * bitsPerItem)
        throw std::out_of_range("ModuleSet: module index " + std::to_string(index) + " is outside a set of " +
                                std::to_string(wordCount) + " words");
}

// A longer other set is accepted; the callers read just its first wordCount words.
void ModuleSet::checkOther(const ModuleSet& other) const
{
    if (other.wordCount < wordCount)
        throw std::out_of_range("ModuleSet: the other set has " + std::to_string(other.wordCount) +
                                " words, this one " + std::to_string(wordCount));
}

// Selects the bits of the last word that stand for modules: 70 modules give r = 6 and the mask
// 0x3F. At a multiple of 64 the whole word is in use, and the general formula would give 0
// instead.
uint64_t ModuleSet::lastItemUsageMask() const
{
    int r = moduleLimit() % 64;
    return r == 0 ? ~uint64_t{0} : (uint64_t{1} << r) - 1;
}

int ModuleSet::Count() const
{
    const uint64_t* w = words();
    int count = 0;
    for (int i = 0; i < wordCount - 1; i++)
        count += countBits(w[i]);
    return count + countBits(w[wordCount - 1] & lastItemUsageMask());
}

bool ModuleSet::Full() const
{
    const uint64_t* w = words();
    for (int i = 0; i < wordCount - 1; i++)
        if (w[i] != ~uint64_t{0})
            return false;
    uint64_t mask = lastItemUsageMask();
    return (w[wordCount - 1] & mask) == mask;
}

bool ModuleSet::Empty() const
{
    const uint64_t* w = words();
    for (int i = 0; i < wordCount - 1; i++)
        if (w[i] != 0)
            return false;
    return (w[wordCount - 1] & lastItemUsageMask()) == 0;
}

float ModuleSet::Entropy() const
{
    if (entropyOutdated)
    {
        entropy = calculateEntropy();
        entropyOutdated = false;
    }
    return entropy;
}

// Computes ln(t) - s / t from the sum t of the weights and the sum s of PLogP, which spares
// normalising each weight first. Two members with Probability 1 and PLogP 0 give ln 2, about
// 0.693. Without members t is 0, and 0 times minus infinity makes the result NaN.
float ModuleSet::calculateEntropy() const
{
    float s = 0.0f;
    float t = 0.0f;
    for (const Module& module : *this)
    {
        s += module.PLogP;
        t += module.Prototype->Probability;
    }
    return std::log(t) + s * (-1.0f / t);
}

bool ModuleSet::Contains(const Module& module) const
{
    return Contains(module.Index);
}

void ModuleSet::Add(const Module& module)
{
    Add(module.Index);
}

void ModuleSet::Add(int index)
{
    checkIndex(index);
    // Index 70 is bit 6 of word 1.
    uint64_t bit = uint64_t{1} << (index & 63);
    uint64_t& word = words()[index >> 6];
    // Adding a present member changes nothing, so the cached entropy stays valid.
    if (word & bit)
        return;
    word |= bit;
    entropyOutdated = true;
}

bool ModuleSet::Remove(const Module& module)
{
    return Remove(module.Index);
}

bool ModuleSet::Remove(int index)
{
    checkIndex(index);
    uint64_t bit = uint64_t{1} << (index & 63);
    uint64_t& word = words()[index >> 6];
    if (!(word & bit))
        return false;
    word &= ~bit;
    entropyOutdated = true;
    return true;
}

void ModuleSet::Clear()
{
    std::memset(words(), 0, sizeof(uint64_t) * wordCount);
    entropyOutdated = true;
}

void ModuleSet::Intersect(const ModuleSet& other)
{
    checkOther(other);
    uint64_t* w = words();
    const uint64_t* o = other.words();
    for (int i = 0; i < wordCount; i++)
    {
        uint64_t next = w[i] & o[i];
        // The entropy is marked outdated just when a word really changes, so an intersection
        // without effect costs no recomputation.
        if (next != w[i])
        {
            w[i] = next;
            entropyOutdated = true;
        }
    }
}

void ModuleSet::Add(const ModuleSet& other)
{
    checkOther(other);
    uint64_t* w = words();
    const uint64_t* o = other.words();
    for (int i = 0; i < wordCount; i++)
    {
        uint64_t next = w[i] | o[i];
        if (next != w[i])
        {
            w[i] = next;
            entropyOutdated = true;
        }
    }
}

void ModuleSet::Remove(const ModuleSet& other)
{
    checkOther(other);
    uint64_t* w = words();
    const uint64_t* o = other.words();
    for (int i = 0; i < wordCount; i++)
        if (w[i] & o[i])
        {
            w[i] &= ~o[i];
            entropyOutdated = true;
        }
}

// Copies the bits alone; unlike operator=, it leaves this set's catalogue binding as it was.
void ModuleSet::Assign(const ModuleSet& other)
{
    assert(other.wordCount == wordCount && "sets of one catalogue");
    std::memcpy(words(), other.words(), sizeof(uint64_t) * wordCount);
    entropyOutdated = true;
}

void ModuleSet::CopyTo(std::span<const Module*> array, int arrayIndex) const
{
    // A negative arrayIndex turns into a huge position, so the first member already fails the size
    // check below.
    size_t position = static_cast<size_t>(arrayIndex);
    for (const Module& module : *this)
    {
        if (position >= array.size())
            throw std::out_of_range("ModuleSet::CopyTo: the array has no room for " +
                                    std::to_string(Count()) + " modules from position " +
                                    std::to_string(arrayIndex));
        array[position++] = &module;
    }
}

std::vector<const Module*> ModuleSet::ToVector() const
{
    std::vector<const Module*> result;
    result.reserve(Count());
    for (const Module& module : *this)
        result.push_back(&module);
    return result;
}

std::vector<int64_t> ModuleSet::ToWords() const
{
    std::vector<int64_t> result(wordCount);
    for (int i = 0; i < wordCount; i++)
        result[i] = static_cast<int64_t>(words()[i]);
    return result;
}

ModuleSet::Iterator ModuleSet::begin() const
{
    int limit = std::min(moduleLimit(), wordCount * bitsPerItem);
    return Iterator(words(), wordCount, limit, boundModules ? boundModules : ModuleData::Current().data());
}

ModuleSet::Iterator ModuleSet::end() const
{
    // Equality compares just the index, so the end iterator needs neither words nor modules. Its
    // index must be computed as in begin(), since seek() lands on that same limit when no member
    // is left.
    Iterator it;
    it.index = std::min(moduleLimit(), wordCount * bitsPerItem);
    return it;
}

ModuleSet::Iterator::Iterator(const uint64_t* words, int wordCount, int limit, const Module* modules)
    : words(words), modules(modules), wordCount(wordCount), limit(limit)
{
    seek(0);
}

const Module& ModuleSet::Iterator::operator*() const
{
    return modules[index];
}

void ModuleSet::Iterator::advance()
{
    seek(index + 1);
}

void ModuleSet::Iterator::seek(int from)
{
    // Finds the first member at or after `from`; lands on `limit` when there is none.
    int i = from >> 6;
    // Also keeps an iterator at the end from reading past the words: with limit 128, index 128
    // would mean word 2 of two.
    if (from < limit && i < wordCount)
    {
        // Masks off the bits below from in its first word; from = 70 drops bits 0 to 5 of word 1.
        // If bit 9 is the lowest one left, the member found is 64 + 9 = 73.
        uint64_t word = words[i] & (~uint64_t{0} << (from & 63));
        while (true)
        {
            if (word)
            {
                int found = (i << 6) + std::countr_zero(word);
                // Bits are found in ascending order, so one at or beyond limit means that no
                // member remains.
                index = found < limit ? found : limit;
                return;
            }
            if (++i >= wordCount)
                break;
            word = words[i];
        }
    }
    index = limit;
}
