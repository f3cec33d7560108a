#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// A file the game needs cannot be read. The message starts with the file's label.
class AssetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one reader of every file the game reads (scenes, scene list, templates, catalogues, meshes,
// images, input settings and scripts), through SDL's file streams, which read the bundled file
// system of the web build and an Android package's assets as well as ordinary files. Paths of the
// game's own files are made from the asset root: the folder set with SetRoot (--assets), else
// "assets" beside the executable (so the game starts from any working directory), else "assets"
// in the working directory. Writes go elsewhere: WritableFolder for settings, the given paths for
// screenshots and exports.
class AssetReader
{
public:
    // Makes root the asset root. Main thread, before any other thread reads assets.
    static void SetRoot(const std::filesystem::path& root);
    // The asset root (DefaultRoot until SetRoot is called). Any thread.
    static std::filesystem::path Root();
    // "assets" beside the executable when that folder exists, else "assets" (the working
    // directory's). Main thread.
    static std::filesystem::path DefaultRoot();
    // The file at relative below the asset root; an absolute path stays as it is. Any thread.
    static std::filesystem::path Resolve(const std::filesystem::path& relative);

    // The whole file as bytes. Throws AssetError "<label>: cannot open the file: <reason>" or
    // "<label>: cannot read the file: <reason>". Any thread.
    static std::string ReadBytes(const std::filesystem::path& file, const std::string& label);
    // Whether file can be opened for reading (a folder cannot). Any thread.
    static bool Exists(const std::filesystem::path& file);

    // A folder the game may write its settings to (SDL's preference path for the game), made when
    // missing. Throws AssetError with SDL's reason when there is none. Main thread.
    static std::filesystem::path WritableFolder();
};
