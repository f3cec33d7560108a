/*
 * Turns an XML description of picture tiles into numbered, weighted variants and, for four
 * directions, lists of the variants that may stand next to each. Load parses the file into a tree
 * of Elements with XmlReader, numbers the variants by each tile's symmetry, then expands every
 * kept left/right pair into eight rules and derives the opposite directions from them.
 * MakeCatalogue offers the result as a ModuleData, WriteRules as text. The variant number is the
 * shared key: it indexes Names, Weights and both levels of Allowed. Errors in the file's content
 * are thrown as SimpleTiledSetError with file and line.
 */
#include "SimpleTiledSet.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

namespace
{
// One element of the file, with its attributes and children and the line it starts on.
struct Element
{
    std::string Name;
    std::map<std::string, std::string> Attributes;
    std::vector<Element> Children;
    int Line = 0;

    // Gives the first direct child of that name, or null. The pointer aims into Children, so it
    // lasts only as long as this element does.
    const Element* Child(std::string_view name) const
    {
        for (const Element& child : Children)
            if (child.Name == name)
                return &child;
        return nullptr;
    }
    const std::string* Attribute(const std::string& name) const
    {
        auto found = Attributes.find(name);
        return found == Attributes.end() ? nullptr : &found->second;
    }
};

// Just enough XML for the sample files: elements, attributes in single or double quotes, the
// declaration, comments and text between elements (ignored). Entities are not decoded; the
// sample files use none.
class XmlReader
{
public:
    XmlReader(std::string text, std::string file) : text(std::move(text)), file(std::move(file)) {}

    Element ReadDocument()
    {
        skipMisc();
        if (at >= text.size() || text[at] != '<')
            fail("the file holds no element");
        Element root = readElement();
        skipMisc();
        // Loose text has been skipped by now, so what stops here is a second element or a stray
        // end tag.
        if (at < text.size())
            fail("text after the root element");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw SimpleTiledSetError(fmt::format("{}:{}: {}", file, line(), what));
    }
    // Counted afresh from the start of the text on each call, which leaves at as the only reading
    // position to maintain. readElement calls it once per element, so the cost grows with file
    // length times elements.
    int line() const { return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')); }
    bool startsWith(std::string_view prefix) const { return text.compare(at, prefix.size(), prefix) == 0; }
    void skipSpace()
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            at++;
    }
    // Leaves at just behind the end mark. On failure at has not moved yet, so the reported line is
    // the one where the construct opens.
    void skipPast(std::string_view end, const char* what)
    {
        const size_t found = text.find(end, at);
        if (found == std::string::npos)
            fail(fmt::format("{} is not closed", what));
        at = found + end.size();
    }
    // Declarations, comments and text: everything up to the next element or end tag.
    void skipMisc()
    {
        while (at < text.size())
        {
            if (startsWith("<?"))
                skipPast("?>", "a declaration");
            else if (startsWith("<!--"))
                skipPast("-->", "a comment");
            else if (text[at] == '<')
                return;
            else
                at++;
        }
    }
    // Moves at past the name. An empty name fails, which also stops markup this reader does not
    // know: in <!DOCTYPE the '!' after '<' is no name character.
    std::string readName()
    {
        const size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_' ||
                                    text[at] == '-' || text[at] == ':' || text[at] == '.'))
            at++;
        if (at == start)
            fail("a name was expected");
        return text.substr(start, at - start);
    }
    // Expects at on the '<' of a start tag and leaves it just behind the element. Attributes are
    // read up to '>' or '/>', then children by recursion up to the matching end tag, so the call
    // depth follows the nesting of the file.
    Element readElement()
    {
        Element element;
        element.Line = line();
        at++; // '<'
        element.Name = readName();
        while (true)
        {
            skipSpace();
            if (at >= text.size())
                fail(fmt::format("element <{}> is not closed", element.Name));
            if (startsWith("/>"))
            {
                at += 2;
                return element;
            }
            if (text[at] == '>')
            {
                at++;
                break;
            }
            const std::string name = readName();
            skipSpace();
            if (at >= text.size() || text[at] != '=')
                fail(fmt::format("attribute {} of <{}> has no value", name, element.Name));
            at++;
            skipSpace();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                fail(fmt::format("the value of attribute {} is not quoted", name));
            // The value runs to the next quote of the same kind, so the other kind may occur
            // inside it.
            const char quote = text[at++];
            const size_t end = text.find(quote, at);
            if (end == std::string::npos)
                fail(fmt::format("the value of attribute {} is not closed", name));
            if (!element.Attributes.emplace(name, text.substr(at, end - at)).second)
                fail(fmt::format("attribute {} is given twice", name));
            at = end + 1;
        }
        while (true)
        {
            skipMisc();
            if (at >= text.size())
                fail(fmt::format("element <{}> from line {} has no end tag", element.Name, element.Line));
            // skipMisc also stops at end tags, so they must be told from children before
            // recursing.
            if (startsWith("</"))
            {
                at += 2;
                const std::string name = readName();
                if (name != element.Name)
                    fail(fmt::format("</{}> closes <{}> from line {}", name, element.Name, element.Line));
                skipSpace();
                if (at >= text.size() || text[at] != '>')
                    fail(fmt::format("end tag </{}> is not closed", name));
                at++;
                return element;
            }
            element.Children.push_back(readElement());
        }
    }

    std::string text;
    std::string file;
    size_t at = 0;
};

// How a tile's variants map onto each other when the picture is turned a quarter or mirrored,
// by the tile's symmetry letter.
struct Symmetry
{
    // Number of distinct variants. Only this many leading entries of the two tables count; the
    // rest are zero filling.
    int Cardinality;
    // Turn[v] is what variant v becomes after a quarter turn, Mirror[v] after mirroring. For L,
    // turning runs 0, 1, 2, 3 and back to 0, while mirroring swaps 0 with 1 and 2 with 3.
    std::array<int, 8> Turn;
    std::array<int, 8> Mirror;
};

// The tables are static, so the returned pointer stays valid; null means an unknown letter.
const Symmetry* symmetryOf(char letter)
{
    static const Symmetry X{1, {0}, {0}};
    static const Symmetry I{2, {1, 0}, {0, 1}};
    static const Symmetry Backslash{2, {1, 0}, {1, 0}};
    static const Symmetry L{4, {1, 2, 3, 0}, {1, 0, 3, 2}};
    static const Symmetry T{4, {1, 2, 3, 0}, {0, 3, 2, 1}};
    // Mirroring swaps the two groups of four, 0 with 4 and so on. The mirrored group turns the
    // other way round: 0 goes to 1, but 4 goes to 7.
    static const Symmetry F{8, {1, 2, 3, 0, 7, 4, 5, 6}, {4, 5, 6, 7, 0, 1, 2, 3}};
    switch (letter)
    {
    case 'X':
        return &X;
    case 'I':
        return &I;
    case '\\':
        return &Backslash;
    case 'L':
        return &L;
    case 'T':
        return &T;
    case 'F':
        return &F;
    default:
        return nullptr;
    }
}

// An empty file yields an empty string, which ReadDocument then reports as holding no element.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw SimpleTiledSetError(fmt::format("{}: cannot be opened", file.string()));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// The array is static, so the span stays valid. An empty Subset stands for the whole set; it must
// not be null, because its first character is read to test for that.
std::span<const SimpleTiledSet::Sample> SimpleTiledSet::Samples()
{
    static constexpr Sample SAMPLES[] = {
        {"Summer", "", 20, false},       {"Castle", "", 50, false},  {"Circuit", "Turnless", 34, true},
        {"Knots", "Standard", 24, true}, {"Rooms", "", 30, false},   {"Circles", "", 24, false},
        {"FloorPlan", "", 20, false},    {"Summer", "", 128, false},
    };
    return SAMPLES;
}

std::filesystem::path SimpleTiledSet::FileOf(const std::filesystem::path& repository, const Sample& sample)
{
    return repository / "tilesets" / (std::string(sample.Name) + ".xml");
}

// Gives for example "Circuit/Turnless 34x34 periodic" or "Summer 20x20".
std::string SimpleTiledSet::LabelOf(const Sample& sample)
{
    return fmt::format("{}{}{} {}x{}{}", sample.Name, *sample.Subset ? "/" : "", sample.Subset, sample.Size,
                       sample.Size, sample.Periodic ? " periodic" : "");
}

// The steps build on each other: all variants are numbered before any pair is read, since pairs
// are resolved through firstVariant and action, and the rules are gathered in dense tables before
// they become lists.
SimpleTiledSet SimpleTiledSet::Load(const std::filesystem::path& file, const std::string& subset)
{
    const std::string path = file.string();
    const Element root = XmlReader(readFile(file), path).ReadDocument();
    auto fail = [&](const Element& at, const std::string& what)
    {
        throw SimpleTiledSetError(fmt::format("{}:{}: {}", path, at.Line, what));
    };
    // The explicit return type keeps this a reference into the element's attributes rather than a
    // copy. fail throws, so value is not null at the return.
    auto require = [&](const Element& at, const std::string& name) -> const std::string&
    {
        const std::string* value = at.Attribute(name);
        if (!value)
            fail(at, fmt::format("<{}> has no attribute {}", at.Name, name));
        return *value;
    };

    std::vector<std::string> kept;
    if (!subset.empty())
    {
        const Element* subsets = root.Child("subsets");
        const Element* chosen = nullptr;
        for (const Element& candidate : subsets ? subsets->Children : std::vector<Element>{})
            if (candidate.Name == "subset" && require(candidate, "name") == subset)
                chosen = &candidate;
        if (!chosen)
            fail(root, fmt::format("the set has no subset \"{}\"", subset));
        for (const Element& tile : chosen->Children)
            kept.push_back(require(tile, "name"));
    }
    auto inSubset = [&](const std::string& name)
    {
        return subset.empty() || std::find(kept.begin(), kept.end(), name) != kept.end();
    };

    SimpleTiledSet set;
    set.Name = file.stem().string();
    set.Subset = subset;
    // action[v][k]: the variant v becomes under the k-th of the eight turns and mirrorings
    // (k = 0..3 quarter turns, 4..7 a mirroring after them).
    std::vector<std::array<int, 8>> action;
    // Index of each tile's variant 0; its other variants follow directly after it.
    std::map<std::string, int> firstVariant;
    const Element* tiles = root.Child("tiles");
    if (!tiles)
        fail(root, "the set has no <tiles>");
    for (const Element& tile : tiles->Children)
    {
        const std::string& name = require(tile, "name");
        // Tiles left out take no variant numbers, so the numbering has no gaps.
        if (!inSubset(name))
            continue;
        // No letter means X, and text that is not exactly one character becomes '?', which matches
        // no table. As X is known, symmetry can be null only when letter is set, so the message
        // may dereference it.
        const std::string* letter = tile.Attribute("symmetry");
        const Symmetry* symmetry = symmetryOf(letter ? (letter->size() == 1 ? (*letter)[0] : '?') : 'X');
        if (!symmetry)
            fail(tile,
                 fmt::format("tile {} has symmetry \"{}\"; X, I, \\, L, T or F was expected", name, *letter));
        float weight = 1.0f;
        if (const std::string* text = tile.Attribute("weight"))
        {
            // The whole text has to be a number, so "2x" fails. Writing the test as !(value > 0.0)
            // turns NaN away too.
            double value = 0.0;
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
            if (error != std::errc() || end != text->data() + text->size() || !(value > 0.0))
                fail(tile,
                     fmt::format("tile {} has weight \"{}\"; a positive number was expected", name, *text));
            weight = static_cast<float>(value);
        }
        // action, Names and Weights grow together, so the size of action is the next free variant
        // number.
        const int first = static_cast<int>(action.size());
        if (!firstVariant.emplace(name, first).second)
            fail(tile, fmt::format("tile {} is listed twice", name));
        for (int t = 0; t < symmetry->Cardinality; t++)
        {
            // For an L tile with first = 10 and t = 1, turned runs 1, 2, 3, 0. The quarter turns
            // give 11, 12, 13, 10 and their mirrorings 10, 13, 12, 11.
            std::array<int, 8> images{};
            int turned = t;
            for (int k = 0; k < 4; k++)
            {
                images[k] = first + turned;
                images[4 + k] = first + symmetry->Mirror[turned];
                turned = symmetry->Turn[turned];
            }
            action.push_back(images);
            set.Names.push_back(fmt::format("{} {}", name, t));
            // Each variant gets the tile's full weight, undivided: an L tile of weight 2 adds four
            // variants of weight 2, 8 in total.
            set.Weights.push_back(weight);
        }
    }
    const int n = set.Count();
    if (n == 0)
        fail(root, "the set has no tile");

    // Several pairs can yield the same rule. Setting a cell twice changes nothing, so the lists
    // made from these tables hold no duplicates.
    std::array<std::vector<char>, DIRECTIONS> dense;
    for (auto& relation : dense)
        relation.assign(static_cast<size_t>(n) * n, 0);
    // allow(d, a, b): b may stand next to a in direction d.
    auto allow = [&](int d, int a, int b)
    {
        dense[d][static_cast<size_t>(a) * n + b] = 1;
    };
    auto variantOf = [&](const Element& at, const std::string& text) -> int
    {
        std::istringstream words(text);
        std::string name;
        int turn = 0;
        words >> name;
        if (!(words >> turn))
            turn = 0;
        auto found = firstVariant.find(name);
        if (found == firstVariant.end())
            fail(at, fmt::format("\"{}\" names no tile of the set", text));
        if (turn < 0 || turn > 7)
            fail(at, fmt::format("\"{}\": the variant must be 0 to 7", text));
        return action[found->second][turn];
    };
    const Element* neighbors = root.Child("neighbors");
    if (!neighbors)
        fail(root, "the set has no <neighbors>");
    for (const Element& pair : neighbors->Children)
    {
        const std::string& leftText = require(pair, "left");
        const std::string& rightText = require(pair, "right");
        // The name is the text before the first blank, or all of it. A pair with a tile left out
        // must be skipped before variantOf, which would not find the tile and throw.
        if (!inSubset(leftText.substr(0, leftText.find(' '))) ||
            !inSubset(rightText.substr(0, rightText.find(' '))))
            continue;
        // left stands at -x of right; the same pair turned and mirrored gives the other rules.
        const int left = variantOf(pair, leftText), right = variantOf(pair, rightText);
        // A quarter turn makes the side-by-side pair a stacked one, which supplies the rules of
        // direction 1.
        const int down = action[left][1], up = action[right][1];
        allow(0, right, left);
        // Image 6, a half turn and then a mirroring, leaves the two on their sides. Images 4 and 2
        // swap the sides, so left and right change roles in those calls.
        allow(0, action[right][6], action[left][6]);
        allow(0, action[left][4], action[right][4]);
        allow(0, action[left][2], action[right][2]);
        allow(1, up, down);
        // For the stacked pair image 6 swaps the order and image 4 keeps it, the reverse of
        // direction 0; the half turn swaps in both.
        allow(1, action[down][6], action[up][6]);
        allow(1, action[up][4], action[down][4]);
        allow(1, action[down][2], action[up][2]);
    }
    // The opposite directions are the same relations read the other way.
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++)
        {
            // When b may stand at -x of a, a may stand at +x of b, so each table is the transpose
            // of its opposite. This needs all pairs to be entered first.
            dense[2][static_cast<size_t>(b) * n + a] = dense[0][static_cast<size_t>(a) * n + b];
            dense[3][static_cast<size_t>(b) * n + a] = dense[1][static_cast<size_t>(a) * n + b];
        }
    for (int d = 0; d < DIRECTIONS; d++)
    {
        set.Allowed[d].resize(n);
        for (int a = 0; a < n; a++)
        {
            // b rises, so each list is in ascending order.
            for (int b = 0; b < n; b++)
                if (dense[d][static_cast<size_t>(a) * n + b])
                    set.Allowed[d][a].push_back(b);
            // Such a variant could stand only at an edge of the map, so the whole set is refused.
            if (set.Allowed[d][a].empty())
                fail(root, fmt::format("variant {} has no neighbour in direction {}", set.Names[a], d));
        }
    }
    return set;
}

std::unique_ptr<ModuleData> SimpleTiledSet::MakeCatalogue() const
{
    auto collection = SceneObject::Create(Name);
    for (int t = 0; t < Count(); t++)
        collection->CreateChild(Names[t])->AddComponent<ModulePrototype>()->Probability = Weights[t];
    auto data = std::make_unique<ModuleData>();
    // CreateModules receives only data, so the prototypes have to be in place before the call.
    data->Prototypes = std::move(collection);
    // Turned and mirrored variants are prototypes of their own already, so the callback returns
    // the single entry 0 for each.
    CatalogueBuilder::CreateModules(*data, [](const ModulePrototype&) { return std::vector<int>{0}; });
    // Sample directions -x, +y, +x, -y as the map's: y of the pictures runs along z.
    static constexpr int MAP_DIRECTION[DIRECTIONS] = {Orientations::LEFT, Orientations::FORWARD,
                                                      Orientations::RIGHT, Orientations::BACK};
    const int n = Count();
    for (Module& module : data->Modules)
    {
        // Allowed is keyed by variant number, so module.Index must equal the number of the variant
        // the module was made from, and b must be a valid module index too.
        for (int d = 0; d < DIRECTIONS; d++)
            for (int b : Allowed[d][module.Index])
                module.PossibleNeighbors[MAP_DIRECTION[d]].Add(b);
        // The pictures are flat, so any module may stand above or below any other and the vertical
        // directions restrict nothing.
        for (int vertical : {Orientations::UP, Orientations::DOWN})
            for (int b = 0; b < n; b++)
                module.PossibleNeighbors[vertical].Add(b);
    }
    data->AfterLoad();
    return data;
}

// The weight comes before the name because names contain a blank, as in "name 0", and so run to
// the end of the line. A line "allowed 0 3 1 4" says that variants 1 and 4 may stand at -x of
// variant 3; directions 0 to 3 are -x, +y, +x, -y. Stream errors are left for the caller to test.
void SimpleTiledSet::WriteRules(std::ostream& out) const
{
    out << "tiles " << Count() << "\n";
    for (int t = 0; t < Count(); t++)
        out << fmt::format("tile {} {}\n", Weights[t], Names[t]);
    for (int d = 0; d < DIRECTIONS; d++)
        for (int t = 0; t < Count(); t++)
        {
            out << "allowed " << d << " " << t;
            for (int b : Allowed[d][t])
                out << " " << b;
            out << "\n";
        }
}
