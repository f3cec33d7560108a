#pragma once

// Shared by the fuzz targets: a private folder for the files the readers open, and quiet logging
// (warnings about unknown fields would otherwise flood the output).

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace Fuzz
{
// One folder per process, so parallel fuzzing jobs do not share files.
inline const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = []
    {
        std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::filesystem::path path = base / ("ec-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Writes the input as a file of that name in the folder and returns its path.
inline std::filesystem::path Write(const std::string& name, std::string_view bytes)
{
    std::filesystem::path path = Folder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string_view Bytes(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

inline void Quiet()
{
    Log::SetPrintLevel(LogLevel::Off);
}
} // namespace Fuzz
