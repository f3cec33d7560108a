#pragma once

#include "engine/math/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An RGBA image with 8 bits a channel that materials sample; the renderer uploads it on first use
// and again whenever its pixels change. Wraps around at the edges.
class Texture
{
public:
    // A width x height texture filled with one colour; sizes below 1 become 1.
    Texture(int width, int height, Color fill = Color::White());
    // A texture from 4 * width * height bytes, rows from the top; returns null (and logs an
    // error naming the texture) when the byte count does not match.
    static std::shared_ptr<Texture> FromPixels(std::string name, int width, int height,
                                               std::vector<std::uint8_t> rgba);

    // Name used in log messages.
    std::string Name = "Texture";
    // Nearest-texel sampling instead of filtering between texels and mipmap levels.
    bool FilterNearest = false;

    int Width() const { return width; }
    int Height() const { return height; }
    // The pixel bytes, rows from the top.
    const std::vector<std::uint8_t>& Pixels() const { return pixels; }
    // Sets one pixel (x from the left, y from the top); positions outside are ignored.
    void SetPixel(int x, int y, Color color);
    // Counts every pixel change, so the renderer knows when to upload again.
    std::uint64_t Version() const { return version; }

private:
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
    std::uint64_t version = 1;
};
