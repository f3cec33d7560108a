/*
 * Keeps an image in memory as tightly packed RGBA bytes with a version number that moves on every
 * SetPixel. The constructor fills through SetPixel, so a finished texture's version is above 1 and
 * a cache can use 0 for "not uploaded".
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace
{
std::uint8_t toByte(float channel)
{
    // Rounds to the nearest step: 0.5 gives 127.5, stored as 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}
} // namespace

Texture::Texture(int width, int height, Color fill)
    : width(std::max(width, 1)), height(std::max(height, 1)),
      pixels(static_cast<size_t>(this->width) * static_cast<size_t>(this->height) * 4)
{
    for (int y = 0; y < this->height; ++y)
        for (int x = 0; x < this->width; ++x)
            SetPixel(x, y, fill);
}

std::shared_ptr<Texture> Texture::FromPixels(std::string name, int width, int height,
                                             std::vector<std::uint8_t> rgba)
{
    // The signs are checked first, because a negative size would turn huge in the size_t product.
    if (width < 1 || height < 1 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    {
        Log::Error(fmt::format("Texture \"{}\": {} bytes do not make a {} x {} RGBA image", name, rgba.size(),
                               width, height));
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(width, height);
    texture->Name = std::move(name);
    texture->pixels = std::move(rgba);
    return texture;
}

void Texture::SetPixel(int x, int y, Color color)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    // In a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    pixels[i] = toByte(color.r);
    pixels[i + 1] = toByte(color.g);
    pixels[i + 2] = toByte(color.b);
    pixels[i + 3] = toByte(color.a);
    ++version;
}
