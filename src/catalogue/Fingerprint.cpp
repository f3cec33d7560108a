#include "catalogue/Fingerprint.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace
{
constexpr float MATCH_DISTANCE = 0.001f;
constexpr float PLANE_DEPTH = 0.99f;

// A rotation as a 3x3 matrix. The face rotations are all quarter turns, but their float
// quaternions carry rounding noise of about 1e-7. That noise would decide the endpoint order of
// edges whose endpoints have equal coordinate sums (an anti-diagonal of a square face), so the
// same edge would come out differently on different faces. Entries this close to -1, 0 or 1 are
// therefore made exact; any other rotation is used as it is.
struct Matrix3
{
    float m[3][3];

    explicit Matrix3(Quat q)
    {
        float x = q.x, y = q.y, z = q.z, w = q.w;
        float rows[3][3] = {
            {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
        };
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
            {
                float rounded = std::round(rows[r][c]);
                m[r][c] = std::fabs(rows[r][c] - rounded) < 1e-5f ? rounded : rows[r][c];
            }
    }

    Vec3 operator*(Vec3 v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
};

// The number of partners needed: strictly more than 80 % of n. Formed in 32-bit floats and
// truncated, which equals floor(4n / 5) + 1.
std::size_t requiredPartners(std::size_t n)
{
    return static_cast<std::size_t>(0.8f * static_cast<float>(n)) + 1;
}

std::size_t countPartnered(const std::vector<Vec4>& records, const std::vector<Vec4>& others)
{
    std::size_t count = 0;
    for (const Vec4& u : records)
        for (const Vec4& v : others)
            if ((u - v).Length() < MATCH_DISTANCE)
            {
                count++;
                break;
            }
    return count;
}
} // namespace

Fingerprint::Fingerprint(const TriangleMesh& mesh, Quat orientation, bool top)
    : Rotated(createRotated(mesh, orientation, top)), Base(Rotated[0]),
      Flipped(create(mesh, orientation, 0, true, false)), Symmetric(Compare(Base, Flipped)),
      Invariant(Compare(Rotated[0], Rotated[1]))
{
}

std::array<std::vector<Vec4>, 4> Fingerprint::createRotated(const TriangleMesh& mesh, Quat orientation,
                                                            bool top)
{
    std::array<std::vector<Vec4>, 4> lists;
    for (int r = 0; r < 4; r++)
        lists[r] = create(mesh, orientation, r, false, top);
    return lists;
}

std::vector<Vec4> Fingerprint::create(const TriangleMesh& mesh, Quat rotation, int index, bool flipX,
                                      bool top)
{
    // The yaw turns the block first, the inverse face rotation then brings the face onto +z.
    Quat yaw = Quat::AngleAxis(90.0f * static_cast<float>(index), {0, 1, 0});
    Matrix3 q(rotation.Inverse() * yaw);

    std::vector<Vec3> turned;
    turned.reserve(mesh.Vertices.size());
    for (Vec3 p : mesh.Vertices)
        turned.push_back(q * p);

    const float sx = flipX ? -1.0f : 1.0f;
    const float sy = top ? -1.0f : 1.0f;
    const std::vector<int>& t = mesh.Triangles;
    for (int index : t)
        if (index < 0 || static_cast<std::size_t>(index) >= turned.size())
            throw std::invalid_argument("Fingerprint: the mesh's triangle list refers to vertex " +
                                        std::to_string(index) + ", but the mesh has " +
                                        std::to_string(turned.size()) + " vertices");

    std::vector<Vec4> records;
    // A trailing incomplete triangle is ignored.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
    {
        const int corners[3] = {t[i], t[i + 1], t[i + 2]};
        for (int e = 0; e < 3; e++)
        {
            Vec3 a = turned[corners[e]];
            Vec3 b = turned[corners[(e + 1) % 3]];
            if (!(a.z > PLANE_DEPTH && b.z > PLANE_DEPTH))
                continue;
            float ax = sx * a.x, ay = sy * a.y;
            float bx = sx * b.x, by = sy * b.y;
            // Equal sums keep the corner order, so opposite windings give opposite records.
            if (ax + ay < bx + by)
                records.emplace_back(bx, by, ax, ay);
            else
                records.emplace_back(ax, ay, bx, by);
        }
    }
    return records;
}

bool Fingerprint::Compare(const std::vector<Vec4>& a, const std::vector<Vec4>& b)
{
    if (!a.empty() && countPartnered(a, b) < requiredPartners(a.size()))
        return false;
    if (b.empty())
        return true;
    return countPartnered(b, a) >= requiredPartners(b.size());
}
