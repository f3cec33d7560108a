/*
 * Finds the game's files and reads them whole through SDL streams. A relative path is joined to
 * the asset root by Resolve, and the result is what ReadBytes and Exists expect, since neither
 * adds the root itself. The root is the one piece of shared state, kept behind a mutex; failures
 * to open or read surface as AssetError carrying the caller's label.
 */
#include "engine/core/AssetReader.h"

#include <SDL.h>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace
{
std::mutex rootLock;
// Guarded by rootLock; empty until SetRoot, which makes Root work out the default on each call.
std::optional<std::filesystem::path> chosenRoot;

// A stream that names no folder: SDL opens folders on some systems and then fails at the first read.
bool isFolder(const std::filesystem::path& file)
{
    // With an error code the check does not throw: a missing or unreadable path simply counts as
    // no folder.
    std::error_code error;
    return std::filesystem::is_directory(file, error);
}

struct StreamCloser
{
    void operator()(SDL_RWops* stream) const { SDL_RWclose(stream); }
};
} // namespace

void AssetReader::SetRoot(const std::filesystem::path& root)
{
    std::lock_guard lock(rootLock);
    chosenRoot = root;
}

std::filesystem::path AssetReader::Root()
{
    {
        std::lock_guard lock(rootLock);
        // Copied out while the lock is held, so a later SetRoot cannot change what the caller got.
        if (chosenRoot)
            return *chosenRoot;
    }
    return DefaultRoot();
}

std::filesystem::path AssetReader::DefaultRoot()
{
    if (char* base = SDL_GetBasePath())
    {
        std::filesystem::path beside = std::filesystem::path(base) / "assets";
        // SDL allocated the string; beside already holds its own copy.
        SDL_free(base);
        if (isFolder(beside))
            return beside;
    }
    return "assets";
}

std::filesystem::path AssetReader::Resolve(const std::filesystem::path& relative)
{
    return relative.is_absolute() ? relative : Root() / relative;
}

std::string AssetReader::ReadBytes(const std::filesystem::path& file, const std::string& label)
{
    if (isFolder(file))
        throw AssetError(label + ": cannot open the file: it is a folder");
    std::unique_ptr<SDL_RWops, StreamCloser> stream(SDL_RWFromFile(file.string().c_str(), "rb"));
    if (!stream)
        throw AssetError(label + ": cannot open the file: " + SDL_GetError());
    std::string bytes;
    Sint64 size = SDL_RWsize(stream.get());
    // Only a hint that saves regrowth; the loop decides the real length.
    if (size > 0)
        bytes.reserve(static_cast<size_t>(size));
    // Drops any older message, so the reason reported below belongs to these reads.
    SDL_ClearError();
    // Read to the end rather than trusting the size: a stream of unknown size reports -1.
    char block[64 * 1024];
    for (;;)
    {
        size_t got = SDL_RWread(stream.get(), block, 1, sizeof block);
        if (got == 0)
            break;
        bytes.append(block, got);
    }
    // SDL reports a failed read only as a short one, with its reason set.
    if (size >= 0 && static_cast<Sint64>(bytes.size()) < size)
    {
        const char* reason = SDL_GetError();
        throw AssetError(label + ": cannot read the file: " + (*reason ? reason : "it ended early"));
    }
    return bytes;
}

bool AssetReader::Exists(const std::filesystem::path& file)
{
    if (isFolder(file))
        return false;
    SDL_RWops* stream = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!stream)
        return false;
    SDL_RWclose(stream);
    return true;
}

std::filesystem::path AssetReader::WritableFolder()
{
    char* path = SDL_GetPrefPath("EndlessCity", "Endless City");
    if (!path)
        throw AssetError(std::string("No writable folder for the game's settings: ") + SDL_GetError());
    std::filesystem::path folder(path);
    SDL_free(path);
    return folder;
}
