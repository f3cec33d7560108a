#include "world/BlockChunks.h"

#include "engine/math/FloorDivide.h"
#include "solver/AbstractMap.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void BlockChunks::Reset(int size)
{
    assert(size >= 1);
    chunkSize = size;
    objects.clear();
    released.clear();
    rebuilds.clear();
}

Vec3i BlockChunks::AddressOf(Vec3i position) const
{
    return {FloorDivide(position.x, chunkSize), 0, FloorDivide(position.z, chunkSize)};
}

Vec3i BlockChunks::SlotPosition(Vec3i address, int index, int height) const
{
    // x outermost, then y, then z: the order the generator collapses a chunk in.
    int z = index % chunkSize;
    int y = (index / chunkSize) % height;
    int x = index / (chunkSize * height);
    return {address.x * chunkSize + x, y, address.z * chunkSize + z};
}

float BlockChunks::Distance(Vec3 point, Vec3 origin, Vec3i address) const
{
    // The chunk's cells run from half a slot before its first slot centre to half a slot before
    // the next chunk's.
    const double edge = static_cast<double>(chunkSize) * AbstractMap::BLOCK_SIZE;
    const double half = AbstractMap::BLOCK_SIZE / 2.0;
    double cx = origin.x + edge * (address.x + 0.5) - half;
    double cz = origin.z + edge * (address.z + 0.5) - half;
    return static_cast<float>(std::hypot(point.x - cx, point.z - cz));
}

float BlockChunks::HalfDiagonal() const
{
    return static_cast<float>(chunkSize) * AbstractMap::BLOCK_SIZE * 0.5f * std::sqrt(2.0f);
}

SceneObject* BlockChunks::Find(Vec3i address) const
{
    auto found = objects.find(address);
    return found == objects.end() ? nullptr : found->second.Get();
}

SceneObject& BlockChunks::Provide(Vec3i address, SceneObject& parent)
{
    if (SceneObject* existing = Find(address))
        return *existing;
    SceneObject* object = parent.CreateChild("Chunk " + address.ToString());
    objects[address] = ObjectHandle(object);
    return *object;
}

void BlockChunks::Release(Vec3i address)
{
    if (auto found = objects.find(address); found != objects.end())
    {
        // One removal from the map object's children; the blocks go with their parent.
        if (SceneObject* object = found->second.Get())
            object->Destroy();
        objects.erase(found);
    }
    rebuilds.erase(std::remove_if(rebuilds.begin(), rebuilds.end(),
                                  [&](const Rebuild& r) { return r.Address == address; }),
                   rebuilds.end());
    released.insert(address);
}

void BlockChunks::Plan(Vec3 focus, Vec3 origin, float releaseDistance, float rebuildDistance,
                       std::vector<Vec3i>& toRelease)
{
    toRelease.clear();
    for (const auto& [address, object] : objects)
        if (Distance(focus, origin, address) > releaseDistance)
            toRelease.push_back(address);
    for (const Rebuild& rebuild : rebuilds)
        if (!objects.contains(rebuild.Address) && Distance(focus, origin, rebuild.Address) > releaseDistance)
            toRelease.push_back(rebuild.Address);
    // A fixed order, whatever the hash map does, so that runs repeat exactly.
    std::sort(toRelease.begin(), toRelease.end(),
              [](Vec3i a, Vec3i b) { return std::tie(a.x, a.z) < std::tie(b.x, b.z); });
    if (released.empty())
        return;
    // Released chunks come back from the addresses around the focus, so the cost does not grow
    // with the number of chunks released on the way.
    const double edge = static_cast<double>(chunkSize) * AbstractMap::BLOCK_SIZE;
    const double half = AbstractMap::BLOCK_SIZE / 2.0;
    const int reach = static_cast<int>(std::ceil(rebuildDistance / edge)) + 1;
    if (!std::isfinite(focus.x) || !std::isfinite(focus.z))
        return;
    // Clamped so that a target far out still gives addresses whose slots are ints.
    const double limit = (1 << 30) / chunkSize / 2;
    const int fx =
        static_cast<int>(std::clamp(std::floor((focus.x - origin.x + half) / edge), -limit, limit));
    const int fz =
        static_cast<int>(std::clamp(std::floor((focus.z - origin.z + half) / edge), -limit, limit));
    found.clear();
    for (int x = fx - reach; x <= fx + reach; x++)
        for (int z = fz - reach; z <= fz + reach; z++)
        {
            Vec3i address{x, 0, z};
            if (!released.contains(address))
                continue;
            float distance = Distance(focus, origin, address);
            if (distance <= rebuildDistance)
                found.emplace_back(distance, address);
        }
    std::sort(
        found.begin(), found.end(),
        [](const auto& a, const auto& b)
        { return std::tie(a.first, a.second.x, a.second.z) < std::tie(b.first, b.second.x, b.second.z); });
    for (const auto& [distance, address] : found)
    {
        released.erase(address);
        rebuilds.push_back({address, 0});
    }
}
