/*
 * Holds four-byte RGBA pixels in one tightly packed array, top row first, and moves them between
 * the GL framebuffer, PNG data and comparisons. Reading back and loading both end in an array of
 * width * height * 4 bytes, so the comparisons can walk two images of equal size byte by byte.
 * Loading and writing turn a failed decode or encode into a std::runtime_error that starts with
 * the path.
 */
#include "engine/render/Image.h"

#include "engine/core/AssetReader.h"
#include "engine/core/AtomicFile.h"
#include "engine/render/Gl.h"

#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <stdexcept>

Image::Image(int width, int height)
    : width(width), height(height), pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
{
}

Image Image::ReadFramebuffer(int width, int height)
{
    Image image(width, height);
    std::vector<std::uint8_t> rows(image.pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL counts rows from the bottom; images and PNG files from the top.
    size_t rowBytes = static_cast<size_t>(width) * 4;
    // With height 3, image row 0 is copied from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.pixels.data() + static_cast<size_t>(y) * rowBytes,
                    rows.data() + static_cast<size_t>(height - 1 - y) * rowBytes, rowBytes);
    return image;
}

Image Image::LoadPng(const std::string& path)
{
    int w = 0, h = 0, channels = 0;
    std::string bytes;
    try
    {
        bytes = AssetReader::ReadBytes(path, path);
    }
    catch (const AssetError& error)
    {
        throw std::runtime_error(fmt::format("{}: cannot load image: {}", path, error.what()));
    }
    // The decoder takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > INT_MAX)
        throw std::runtime_error(fmt::format("{}: cannot load image: larger than 2 GB", path));
    // The final 4 makes the decoder return RGBA whatever the file stores, which is why the copy
    // below can take w * h * 4 bytes; channels receives the file's own count and is not used.
    std::uint8_t* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                               static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data)
        throw std::runtime_error(fmt::format("{}: cannot load image: {}", path, stbi_failure_reason()));
    Image image(w, h);
    std::memcpy(image.pixels.data(), data, image.pixels.size());
    stbi_image_free(data);
    return image;
}

void Image::WritePng(const std::string& path) const
{
    // Encoded in memory first: stb's own file writer does not check its writes.
    std::string bytes;
    auto append = [](void* context, void* data, int size)
    {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // An empty image is refused before the encoder runs. The last argument is the row stride in
    // bytes.
    if (Empty() || !stbi_write_png_to_func(append, &bytes, width, height, 4, pixels.data(), width * 4))
        throw std::runtime_error(fmt::format("{}: cannot encode the {} x {} PNG image", path, width, height));
    WriteFileAtomically(path, bytes);
}

const std::uint8_t* Image::At(int x, int y) const
{
    assert(x >= 0 && y >= 0 && x < width && y < height);
    // In an image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

std::uint8_t* Image::At(int x, int y)
{
    assert(x >= 0 && y >= 0 && x < width && y < height);
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

int Image::MaxDifference(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return 255;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

int Image::CountDifferent(const Image& a, const Image& b, int tolerance)
{
    // Sizes 4 x 4 and 2 x 3 give 16, the larger pixel count.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.width * a.height, b.width * b.height);
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance)
            {
                ++count;
                // One channel over the tolerance is enough, so a pixel counts once; with tolerance
                // 2 a difference of 2 passes and 3 counts.
                break;
            }
    return count;
}
