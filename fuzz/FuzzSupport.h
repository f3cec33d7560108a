#pragma once

// Shared by the fuzz targets: a private folder for the files the readers open, and quiet logging
// (warnings about unknown fields would otherwise flood the output).

#include "engine/core/Log.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace Fuzz
{
// The folders of fuzzing processes that have ended (a crash ends one without its exit handlers).
inline void RemoveFoldersOfEndedProcesses(const std::filesystem::path& base)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error))
    {
        const std::string name = entry.path().filename().string();
        const std::string digits = name.starts_with("ec-fuzz-") ? name.substr(8) : std::string();
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t owner = static_cast<pid_t>(std::stol(digits));
        if (owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// One folder per process, so parallel fuzzing jobs do not share files; removed when the process
// exits, and by a later process when this one crashed.
inline const std::filesystem::path& Folder()
{
    // Never destroyed: the exit handler below runs after the static destructors.
    static const std::filesystem::path* folder = []
    {
        std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        RemoveFoldersOfEndedProcesses(base);
        auto* path = new std::filesystem::path(base / ("ec-fuzz-" + std::to_string(getpid())));
        std::filesystem::create_directories(*path);
        std::atexit(
            []
            {
                std::error_code error;
                std::filesystem::remove_all(Folder(), error);
            });
        return path;
    }();
    return *folder;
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
