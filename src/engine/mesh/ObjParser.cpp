/*
 * Parses OBJ text line by line into a TriangleMesh. Parse cuts out each line and hands it to a
 * LineReader, which splits it into words, converts numbers and indices, and throws with the label
 * and line number on a fault. Vertices go straight into the mesh, while face corners are kept with
 * their line numbers and checked after the last line, when the final vertex count is known.
 */
#include "engine/mesh/ObjParser.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
// Consumes one line from the front: each Word call shortens rest. It holds a view of the text and
// a reference to the label, so both must outlive it.
class LineReader
{
public:
    LineReader(std::string_view line, const std::string& label, size_t number)
        : rest(line), label(label), number(number)
    {
    }

    [[noreturn]] void Fail(const std::string& fault) const
    {
        throw std::runtime_error("Mesh file " + label + ": line " + std::to_string(number) + ": " + fault);
    }

    // The next word, or an empty view at the end of the line.
    std::string_view Word()
    {
        // Counting the carriage return as a blank lets files with Windows line endings parse the
        // same way.
        size_t start = rest.find_first_not_of(" \t\r");
        if (start == std::string_view::npos)
        {
            rest = {};
            return {};
        }
        size_t end = rest.find_first_of(" \t\r", start);
        std::string_view word =
            rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        return word;
    }

    // A finite number that fits a float; from_chars refuses "3e2147483649" instead of wrapping its
    // exponent.
    float Number(std::string_view word) const
    {
        // from_chars does not accept a leading plus sign, so it is dropped first.
        if (word.starts_with('+'))
            word.remove_prefix(1);
        float value = 0.0f;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The end test rejects trailing characters, as in "1.5x". The isfinite test is needed
        // because from_chars accepts "inf" and "nan".
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
            Fail("\"" + std::string(word) + "\" is not a finite number");
        return value;
    }

    // A vertex index resolved to 0-based (negative ones count back from vertexCount); at least 0,
    // checked against the final vertex count later.
    long long Index(std::string_view word, size_t vertexCount) const
    {
        // Keeps the position index alone: "7/2/5" gives "7". Without a slash, find returns npos
        // and the whole word is used.
        std::string_view digits = word.substr(0, word.find('/'));
        long long value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value < INT_MIN ||
            value > INT_MAX)
            Fail("\"" + std::string(word) + "\" is not a vertex index (a non-zero 32-bit integer)");
        // With 10 vertices read so far, 3 resolves to 2 and -1 to 9, while -11 gives -1 and is
        // refused below.
        long long resolved = value > 0 ? value - 1 : static_cast<long long>(vertexCount) + value;
        if (resolved < 0)
            Fail("\"" + std::string(word) + "\" counts back past the first vertex");
        return resolved;
    }

private:
    std::string_view rest;
    const std::string& label;
    size_t number;
};
} // namespace

TriangleMesh ObjParser::Parse(std::string_view text, const std::string& label)
{
    TriangleMesh mesh;
    // Kept apart from the mesh until the end, when it is known whether each vertex had a colour.
    std::vector<Color> colours;
    struct Corner
    {
        long long Index;
        // Remembered so that a bad index found after the last line can still be reported at its
        // face.
        size_t Line;
    };
    std::vector<Corner> corners;
    std::vector<long long> face;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Steps past the newline, or to the end of the text when the last line has none, which
        // ends the loop.
        start = end == std::string_view::npos ? text.size() : end + 1;
        lineNumber++;
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        LineReader reader(line, label, lineNumber);
        std::string_view keyword = reader.Word();
        if (keyword == "v")
        {
            float values[6];
            int count = 0;
            for (std::string_view word = reader.Word(); !word.empty(); word = reader.Word())
            {
                // Tested before storing, so a seventh number cannot be written past the array.
                if (count == 6)
                    reader.Fail("a vertex has 3 coordinates and optionally 3 colour components");
                values[count++] = reader.Number(word);
            }
            if (count != 3 && count != 6)
                reader.Fail("a vertex has 3 coordinates and optionally 3 colour components, found " +
                            std::to_string(count) + " numbers");
            mesh.Vertices.emplace_back(values[0], values[1], values[2]);
            if (count == 6)
                colours.emplace_back(values[3], values[4], values[5]);
        }
        else if (keyword == "f")
        {
            face.clear();
            // Passes the vertex count at this point in the text, because negative indices count
            // back from the latest vertex, not from the file's last one.
            for (std::string_view word = reader.Word(); !word.empty(); word = reader.Word())
                face.push_back(reader.Index(word, mesh.Vertices.size()));
            if (face.size() < 3)
                reader.Fail("a face needs at least 3 corners, found " + std::to_string(face.size()));
            // Splits a polygon into a fan around its first corner: five corners give 0 1 2, 0 2 3
            // and 0 3 4. This keeps the winding order.
            for (size_t k = 1; k + 1 < face.size(); k++)
                for (long long index : {face[0], face[k], face[k + 1]})
                    corners.push_back({index, lineNumber});
        }
    }
    for (const Corner& corner : corners)
    {
        // A face may come before its vertices, so the upper limit is tested here. The message adds
        // 1 to return to OBJ's numbering.
        if (corner.Index >= static_cast<long long>(mesh.Vertices.size()))
            LineReader({}, label, corner.Line)
                .Fail("a face refers to vertex " + std::to_string(corner.Index + 1) +
                      ", a vertex that does not exist (" + std::to_string(mesh.Vertices.size()) +
                      " vertices)");
        mesh.Triangles.push_back(static_cast<int>(corner.Index));
    }
    // Each vertex adds at most one colour, so equal counts mean that all have one. If 3 of 4 had
    // colours, they could not be matched to their vertices by position, and the list is dropped.
    if (!mesh.Vertices.empty() && colours.size() == mesh.Vertices.size())
        mesh.Colors = std::move(colours);
    return mesh;
}
