/*
 * Checks a bit set of modules that takes its size from the catalogue in place when the set is
 * made, so each test builds its catalogue first, even where the variable is not read again.
 * Members, counts and full or empty state are compared with fixed lists or a plain bool array. The
 * entropy cache is followed too: a change of members marks it outdated, and Entropy() or a copy
 * fills it. Bits at or past the module count may be set yet make no members, while an index past
 * the last word throws.
 */
#include "catalogue/ModuleSet.h"

#include "CatalogueFixtures.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
std::vector<int> members(const ModuleSet& set)
{
    std::vector<int> result;
    for (const Module& module : set)
        result.push_back(module.Index);
    return result;
}

std::vector<int> members(const std::vector<bool>& reference)
{
    std::vector<int> result;
    for (size_t i = 0; i < reference.size(); i++)
        if (reference[i])
            result.push_back(static_cast<int>(i));
    return result;
}

TEST(ModuleSet, FullSetsAtWordBoundaries)
{
    struct Case
    {
        int modules;
        int words;
    };
    // A word holds 64 bits, so the word count is N / 64 rounded up: 64 modules still fit one word,
    // 65 need two and 129 need three.
    for (Case c : {Case{3, 1}, Case{63, 1}, Case{64, 1}, Case{65, 2}, Case{128, 2}, Case{129, 3}})
    {
        SCOPED_TRACE("N = " + std::to_string(c.modules));
        auto catalogue = TestCatalogue::Uniform(c.modules);
        ModuleSet full(true);
        EXPECT_EQ(full.WordCount(), c.words);
        // Every bit of every word is set, the tail bits included, yet only N modules are members.
        EXPECT_EQ(full.Words().back(), ~uint64_t{0});
        EXPECT_EQ(full.Count(), c.modules);
        EXPECT_TRUE(full.Full());
        EXPECT_FALSE(full.Empty());
        std::vector<int> expected(c.modules);
        for (int i = 0; i < c.modules; i++)
            expected[i] = i;
        EXPECT_EQ(members(full), expected);

        // With N = 3 this clears bit 2 and leaves bits 3 to 63 set, so Full() and Count() have to
        // disregard the tail.
        full.Remove(catalogue->Modules.back());
        EXPECT_FALSE(full.Full());
        EXPECT_EQ(full.Count(), c.modules - 1);

        ModuleSet empty;
        EXPECT_TRUE(empty.Empty());
        EXPECT_FALSE(empty.Full());
        EXPECT_EQ(empty.Count(), 0);
        EXPECT_EQ(empty.begin(), empty.end());
    }
}

TEST(ModuleSet, TailBitsAreNeverMembers)
{
    auto catalogue = TestCatalogue::Uniform(65);
    ModuleSet set;
    // Module 64 is the only real member of the second word; bits 65 and up stand for nothing.
    set.Add(64);
    set.Add(100);
    set.Add(127);
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(members(set), std::vector<int>{64});
    set.Remove(64);
    // Whatever the adds at 100 and 127 left in the second word, the set counts as empty once its
    // one real member is gone.
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.begin(), set.end());
}

// Applies 400 random changes per size to a set and to a bool array and compares the two after each
// step. Entropy is read whenever the set has members, so the next change meets a filled cache, and
// a missed invalidation shows up as a wrong value.
TEST(ModuleSet, MatchesABoolArrayUnderRandomChanges)
{
    // Awkward sizes: one bit, just under and over word boundaries, and beyond the inline words.
    for (int n : {1, 3, 63, 64, 65, 127, 128, 129, 169, 257, 300})
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        auto catalogue = TestCatalogue::Uniform(n, [](int i) { return 0.5f + static_cast<float>(i % 7); });
        std::mt19937 random(static_cast<unsigned>(n));
        auto pick = [&]
        {
            return static_cast<int>(random() % n);
        };

        ModuleSet set;
        std::vector<bool> reference(n, false);
        for (int step = 0; step < 400; step++)
        {
            ModuleSet other;
            std::vector<bool> otherReference(n, false);
            for (int k = 0; k < n / 2 + 1; k++)
            {
                int i = pick();
                other.Add(i);
                otherReference[i] = true;
            }
            switch (random() % 7)
            {
            case 0:
            case 1:
            {
                int i = pick();
                set.Add(catalogue->Modules[i]);
                reference[i] = true;
                break;
            }
            case 2:
            {
                int i = pick();
                // Remove reports whether the module was a member, so the reference is read before
                // its entry is cleared.
                EXPECT_EQ(set.Remove(catalogue->Modules[i]), reference[i]);
                reference[i] = false;
                break;
            }
            case 3:
                set.Intersect(other);
                for (int i = 0; i < n; i++)
                    reference[i] = reference[i] && otherReference[i];
                break;
            case 4:
                set.Add(other);
                for (int i = 0; i < n; i++)
                    reference[i] = reference[i] || otherReference[i];
                break;
            case 5:
                set.Remove(other);
                for (int i = 0; i < n; i++)
                    reference[i] = reference[i] && !otherReference[i];
                break;
            default:
                // Clears in about one step of 56, which lets the set fill up in between; the other
                // default steps change nothing.
                if (random() % 8 == 0)
                {
                    set.Clear();
                    reference.assign(n, false);
                }
                break;
            }

            std::vector<int> expected = members(reference);
            ASSERT_EQ(members(set), expected) << "step " << step;
            ASSERT_EQ(set.Count(), static_cast<int>(expected.size()));
            ASSERT_EQ(set.Empty(), expected.empty());
            ASSERT_EQ(set.Full(), static_cast<int>(expected.size()) == n);
            for (int i = 0; i < n; i += 1 + n / 17)
                ASSERT_EQ(set.Contains(i), reference[i]);
            // The entropy of an empty set is NaN, which ASSERT_NEAR would reject, so that case is
            // left out.
            if (!expected.empty())
            {
                // Entropy of the weights scaled to sum 1, rearranged as ln t - s / t so that one
                // pass is enough; t sums p and s sums p ln p. Weights 1 and 3 give t = 4 and s =
                // 3.296, so 1.386 - 0.824 = 0.562.
                double s = 0, t = 0;
                for (int i : expected)
                {
                    double p = catalogue->Modules[i].Prototype->Probability;
                    s += p * std::log(p);
                    t += p;
                }
                ASSERT_NEAR(set.Entropy(), std::log(t) - s / t, 1e-3) << "step " << step;
            }
        }
    }
}

// Separates real changes of members from calls that leave them as they were. The 70 modules span
// two words and the start set has members in both, so a change confined to the second word has to
// be noticed as well.
TEST(ModuleSet, EntropyCacheIsKeptWhenNothingChanges)
{
    auto catalogue = TestCatalogue::Uniform(70);
    const auto& m = catalogue->Modules;
    struct Case
    {
        const char* change;
        std::function<void(ModuleSet&)> apply;
        // Expected cache state after the change: true exactly when the members no longer equal {0,
        // 1, 65}.
        bool outdated;
    };
    // Each case starts from {0, 1, 65} with a valid cache.
    const Case cases[] = {
        {"add a member", [&](ModuleSet& s) { s.Add(m[1]); }, false},
        {"add a new module", [&](ModuleSet& s) { s.Add(m[2]); }, true},
        {"remove a non-member", [&](ModuleSet& s) { EXPECT_FALSE(s.Remove(m[3])); }, false},
        {"remove a member", [&](ModuleSet& s) { EXPECT_TRUE(s.Remove(m[65])); }, true},
        {"intersect with itself", [&](ModuleSet& s) { s.Intersect(ModuleSet(s)); }, false},
        {"intersect with a full set", [&](ModuleSet& s) { s.Intersect(ModuleSet(true)); }, false},
        {"intersect with a smaller set",
         [&](ModuleSet& s)
         {
             ModuleSet other;
             other.Add(m[0]);
             s.Intersect(other);
         },
         true},
        {"union with a subset",
         [&](ModuleSet& s)
         {
             ModuleSet other;
             other.Add(m[65]);
             s.Add(other);
         },
         false},
        {"union adding a module",
         [&](ModuleSet& s)
         {
             // Module 66 shares the second word with 65, so a change must be detected by bit, not
             // by whether the word was in use.
             ModuleSet other;
             other.Add(m[66]);
             s.Add(other);
         },
         true},
        {"remove a disjoint set",
         [&](ModuleSet& s)
         {
             ModuleSet other;
             other.Add(m[5]);
             s.Remove(other);
         },
         false},
        {"remove an overlapping set",
         [&](ModuleSet& s)
         {
             ModuleSet other;
             other.Add(m[1]);
             s.Remove(other);
         },
         true},
        {"clear", [&](ModuleSet& s) { s.Clear(); }, true},
    };
    for (const Case& c : cases)
    {
        ModuleSet set;
        EXPECT_TRUE(set.EntropyOutdated());
        for (int i : {0, 1, 65})
            set.Add(m[i]);
        // Called to fill the cache; the value is not used. From an outdated state, the cases
        // expecting true would pass whatever the change did.
        set.Entropy();
        ASSERT_FALSE(set.EntropyOutdated());
        c.apply(set);
        EXPECT_EQ(set.EntropyOutdated(), c.outdated) << c.change;
    }
}

TEST(ModuleSet, EntropyValues)
{
    auto catalogue = TestCatalogue::Uniform(4, [](int i) { return i < 2 ? 1.0f : 3.0f; });
    const auto& m = catalogue->Modules;
    ModuleSet one;
    one.Add(m[0]);
    EXPECT_NEAR(one.Entropy(), 0.0f, 1e-6f);
    ModuleSet two;
    two.Add(m[0]);
    two.Add(m[1]);
    EXPECT_NEAR(two.Entropy(), std::log(2.0f), 1e-6f);
    // Weights 1 and 3: -(1/4 ln 1/4 + 3/4 ln 3/4).
    ModuleSet uneven;
    uneven.Add(m[0]);
    uneven.Add(m[2]);
    EXPECT_NEAR(uneven.Entropy(), -(0.25 * std::log(0.25) + 0.75 * std::log(0.75)), 1e-6);
    // Without members the weight sum is zero and no entropy is defined: callers get NaN, not 0.
    EXPECT_TRUE(std::isnan(ModuleSet().Entropy()));
}

// Copying from a set with an outdated entropy brings the source's cache up to date as well, so
// both sets end with a valid value. A copy thus changes the state of its source.
TEST(ModuleSet, CopyTakesOverTheEntropy)
{
    auto catalogue = TestCatalogue::Uniform(300);
    ModuleSet source;
    source.Add(catalogue->Modules[7]);
    source.Add(catalogue->Modules[290]);
    ASSERT_TRUE(source.EntropyOutdated());
    ModuleSet copy(source);
    EXPECT_FALSE(source.EntropyOutdated());
    EXPECT_FALSE(copy.EntropyOutdated());
    EXPECT_NEAR(copy.Entropy(), std::log(2.0f), 1e-6f);
    EXPECT_EQ(members(copy), (std::vector<int>{7, 290}));
    // The copy has its own words.
    copy.Remove(catalogue->Modules[7]);
    EXPECT_TRUE(source.Contains(7));

    ModuleSet assigned;
    source.Add(catalogue->Modules[8]);
    assigned = source;
    EXPECT_FALSE(source.EntropyOutdated());
    EXPECT_FALSE(assigned.EntropyOutdated());
    EXPECT_EQ(members(assigned), (std::vector<int>{7, 8, 290}));
}

TEST(ModuleSet, MovedFromSetStaysUsable)
{
    // 300 modules need more words than a set keeps inline; the moved-from set must not go on
    // claiming them.
    auto catalogue = TestCatalogue::Uniform(300);
    ModuleSet source(true);
    ModuleSet moved(std::move(source));
    EXPECT_EQ(moved.Count(), 300);
    // The moved-from set falls back to one word without members, and can still be read and
    // assigned to.
    EXPECT_EQ(source.WordCount(), 1);
    EXPECT_EQ(source.Count(), 0);
    source = ModuleSet(true);
    EXPECT_EQ(source.Count(), 300);
    ModuleSet target(true);
    target = std::move(moved);
    EXPECT_EQ(target.Count(), 300);
    EXPECT_EQ(moved.Count(), 0);
    moved = target;
    EXPECT_EQ(moved.Count(), 300);
}

TEST(ModuleSet, CopyToWritesWhatFitsThenFails)
{
    auto catalogue = TestCatalogue::Uniform(10);
    ModuleSet set;
    for (int i : {1, 4, 9})
        set.Add(i);
    // Three members from offset 2 take slots 2, 3 and 4, an exact fit; slot 1 shows that nothing
    // before the offset is written.
    std::vector<const Module*> exact(5, nullptr);
    set.CopyTo(exact, 2);
    EXPECT_EQ(exact[1], nullptr);
    EXPECT_EQ(exact[2]->Index, 1);
    EXPECT_EQ(exact[4]->Index, 9);

    // Four slots leave no place for the third member. The throw comes after two writes, so a
    // caller that catches it holds a partly filled vector.
    std::vector<const Module*> shortArray(4, nullptr);
    EXPECT_THROW(set.CopyTo(shortArray, 2), std::out_of_range);
    EXPECT_EQ(shortArray[2]->Index, 1);
    EXPECT_EQ(shortArray[3]->Index, 4);
}

TEST(ModuleSet, IndicesBeyondTheWordsAreRefused)
{
    auto catalogue = TestCatalogue::Uniform(65);
    // 65 modules take two words, so indices 0 to 127 pass and 128 is the first one refused above.
    ModuleSet set;
    // Within the words but at or beyond N is the caller's business; beyond the words is refused.
    EXPECT_NO_THROW(set.Add(127));
    EXPECT_THROW(set.Add(128), std::out_of_range);
    EXPECT_THROW(set.Remove(128), std::out_of_range);
    EXPECT_THROW(set.Contains(-1), std::out_of_range);
    EXPECT_THROW(set.Contains(1000), std::out_of_range);
    // This set has one word against two in the other. All three set operations refuse the short
    // operand instead of padding it with zeros.
    ModuleSet shorter = ModuleSet::Sized(64);
    EXPECT_THROW(set.Intersect(shorter), std::out_of_range);
    EXPECT_THROW(set.Add(shorter), std::out_of_range);
    EXPECT_THROW(set.Remove(shorter), std::out_of_range);
}

TEST(ModuleSet, StoredWordsRoundTrip)
{
    auto catalogue = TestCatalogue::Uniform(130);
    ModuleSet set;
    // These are both ends of the first word, the start of the second and bit 1 of the third, so a
    // shift by one word or bit would show.
    for (int i : {0, 63, 64, 129})
        set.Add(i);
    std::vector<int64_t> words = set.ToWords();
    ASSERT_EQ(words.size(), 3u);
    // Bit 63 makes the first word negative as a signed 64-bit value.
    EXPECT_LT(words[0], 0);
    ModuleSet restored = ModuleSet::FromWords(words);
    EXPECT_TRUE(restored.EntropyOutdated());
    EXPECT_EQ(members(restored), (std::vector<int>{0, 63, 64, 129}));
    EXPECT_EQ(ModuleSet::FromEnumerable(set.ToVector()).ToWords(), words);
}
} // namespace
