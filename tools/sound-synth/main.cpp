// sound-synth: synthesises the clips of a sound bank (docs/scene-format.md, "Sound bank") and
// writes each as a 16-bit mono WAV file, to listen to a recipe while writing it. The game makes
// the same clips itself at start; nothing here is needed to play.

#include "engine/audio/SoundBank.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Appends the lowest size bytes of value, low byte first as WAV needs, whatever the byte order of
// the machine: 0x1234 with size 2 gives 34 12.
void put(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; i++)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RIFF WAVE file: one channel, 16-bit samples at the clip's rate.
std::string wave(const SoundClip& clip)
{
    const uint32_t dataBytes = static_cast<uint32_t>(clip.Samples.size() * 2);
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own first 8 bytes. The 36 is 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header. 100 samples make 200 data bytes, a size of 236 and
    // a file of 244 bytes.
    put(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put(bytes, 16, 4);
    put(bytes, 1, 2); // PCM
    put(bytes, 1, 2); // mono
    put(bytes, SoundClip::SAMPLE_RATE, 4);
    // Bytes per second: one channel of two bytes per sample. The next two fields are the bytes per
    // sample frame and the bits per sample.
    put(bytes, SoundClip::SAMPLE_RATE * 2, 4);
    put(bytes, 2, 2);
    put(bytes, 16, 2);
    bytes += "data";
    put(bytes, dataBytes, 4);
    // The cast to an unsigned type keeps the bit pattern of negative samples: -2 becomes 0xFFFE
    // and is written as FE FF.
    for (int16_t sample : clip.Samples)
        put(bytes, static_cast<uint16_t>(sample), 2);
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"sound-synth: writes the clips of a sound bank as WAV files (one per clip) to listen to."};
    std::string bank = "assets/audio/sounds.json";
    std::string out;
    std::vector<std::string> only;
    app.add_option("--bank", bank, "The sound bank's recipes")->capture_default_str();
    app.add_option("--out", out, "Folder to write NAME.wav into (made if missing)")->required();
    app.add_option("--clip", only, "Write only these clips (repeatable; default: all)");
    CLI11_PARSE(app, argc, argv);

    SoundBank sounds;
    try
    {
        sounds = SoundBank::Load(bank);
    }
    catch (const JsonError& error)
    {
        std::fprintf(stderr, "sound-synth: %s\n", error.what());
        return 1;
    }
    // All the names are checked before the folder is made, so a mistyped one leaves nothing half
    // done.
    for (const std::string& name : only)
        if (!sounds.Find(name))
        {
            std::fprintf(stderr, "sound-synth: --clip %s: %s has no clip of that name\n", name.c_str(),
                         bank.c_str());
            return 2;
        }
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error)
    {
        std::fprintf(stderr, "sound-synth: --out %s: cannot make the folder: %s\n", out.c_str(),
                     error.message().c_str());
        return 1;
    }
    int written = 0;
    for (const SoundClip& clip : sounds.Clips())
    {
        // The loop follows the bank and not the --clip list, so repeating a name does not write
        // its clip again.
        if (!only.empty() && std::find(only.begin(), only.end(), clip.Name) == only.end())
            continue;
        const std::filesystem::path file = std::filesystem::path(out) / (clip.Name + ".wav");
        try
        {
            WriteFileAtomically(file, wave(clip));
        }
        catch (const std::runtime_error& failure)
        {
            // The first failed write ends the run; clips written before it stay in the folder.
            std::fprintf(stderr, "sound-synth: %s\n", failure.what());
            return 1;
        }
        std::printf("%s: %.2f s%s\n", file.string().c_str(), clip.Seconds(), clip.Loop ? ", loop" : "");
        written++;
    }
    std::printf("Wrote %d clips.\n", written);
    return 0;
}
