#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGBA image with 8 bits a channel, rows from the top: frames read back from a surface and
// reference images loaded from PNG files.
class Image
{
public:
    Image() = default;
    // A width x height image, all zero.
    Image(int width, int height);

    // Reads the bound framebuffer's width x height colour pixels (needs a current context).
    static Image ReadFramebuffer(int width, int height);
    // Loads a PNG file as RGBA; throws std::runtime_error naming the file and the decoder's reason.
    static Image LoadPng(const std::string& path);
    // Writes the image as PNG; throws std::runtime_error naming the file when it cannot be written.
    void WritePng(const std::string& path) const;

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return width == 0 || height == 0; }
    // Pointer to the four bytes of pixel (x from the left, y from the top); asserts the position.
    const std::uint8_t* At(int x, int y) const;
    std::uint8_t* At(int x, int y);
    const std::vector<std::uint8_t>& Bytes() const { return pixels; }

    // Largest difference of any channel of any pixel; 255 when the sizes differ.
    static int MaxDifference(const Image& a, const Image& b);
    // Number of pixels with a channel differing by more than tolerance; every pixel when the
    // sizes differ.
    static int CountDifferent(const Image& a, const Image& b, int tolerance);

private:
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};
