/*
 * Holds one set of settings for the process and pushes it into the input and sound code whenever
 * it is opened or changed. Open must store the input base before applying, because each later
 * apply lays the settings over that base.
 */
#include "app/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"

#include <optional>

namespace
{
struct Store
{
    InputSettings Input = InputSettings::Defaults();
    GameSettings Defaults = GameSettings::Defaults(InputSettings::Defaults());
    std::optional<GameSettings> Current;
    std::filesystem::path File;
};

Store& store()
{
    static Store instance;
    return instance;
}

void apply(const GameSettings& settings)
{
    // Starts from the stored base, not from the input as last configured, so repeated changes do
    // not build on one another.
    Input::Configure(settings.ApplyTo(store().Input));
    settings.ApplyAudio();
}
} // namespace

void SettingsStore::Open(const InputSettings& input, const std::filesystem::path& file)
{
    Store& s = store();
    s.Input = input;
    s.Defaults = GameSettings::Defaults(input);
    s.File = file;
    s.Current = GameSettings::LoadOrDefaults(file, s.Defaults);
    apply(*s.Current);
}

void SettingsStore::Close()
{
    store() = Store();
}

const GameSettings& SettingsStore::Current()
{
    Store& s = store();
    return s.Current ? *s.Current : s.Defaults;
}

const GameSettings& SettingsStore::Defaults()
{
    return store().Defaults;
}

void SettingsStore::Change(const GameSettings& settings)
{
    Store& s = store();
    s.Current = settings;
    // Applied before the save, so a failed write still leaves the new settings working.
    apply(settings);
    if (s.File.empty())
        return;
    try
    {
        settings.Save(s.File);
    }
    catch (const std::exception& error)
    {
        Log::Warning("Settings: " + std::string(error.what()) + "; the settings hold for this run only.");
    }
}

const std::filesystem::path& SettingsStore::File()
{
    return store().File;
}
