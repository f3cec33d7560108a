/*
 * Renders a JSON recipe into a 16-bit clip. Render checks the clip's own fields, then reads each
 * layer with readLayer and lets renderLayer add it to one buffer of doubles. In a layer each
 * sample passes from the oscillator through the optional filter and tremolo to the envelope and
 * gain. After the last layer, a loop's extra tail is blended into its start, and the whole is
 * scaled to the wanted peak and stored. The result depends only on the recipe, noise included,
 * since each layer seeds its own generator.
 */
#include "engine/audio/Synth.h"

#include "engine/core/JsonFieldReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

using Json = JsonFieldReader::Json;

namespace
{
constexpr double RATE = SoundClip::SAMPLE_RATE;
// A clip is at most this long: a recipe cannot ask for gigabytes.
constexpr double MAX_SECONDS = 60.0;
// Loops fold this much of their tail into their start.
constexpr double LOOP_FOLD_SECONDS = 0.08;

enum class Wave
{
    Sine,
    Square,
    Saw,
    Triangle,
    Noise,
};

enum class FilterType
{
    None,
    LowPass,
    HighPass,
    BandPass,
};

// One layer's settings after checking: frequencies in hertz, times in seconds. Equal From and To
// values mean no sweep.
struct Layer
{
    Wave Shape = Wave::Sine;
    double PitchFrom = 440.0, PitchTo = 440.0;
    double Gain = 1.0;
    double Start = 0.0, Length = 0.0;
    double Attack = 0.005, Hold = 0.0;
    // Unset differs from 0: unset, the release takes all the time left after attack and hold; at 0
    // the level stays full until the end and then stops.
    std::optional<double> Release;
    FilterType Filter = FilterType::None;
    double CutoffFrom = 1000.0, CutoffTo = 1000.0, Resonance = 0.7;
    double TremoloRate = 0.0, TremoloDepth = 0.0;
    // Notes: semitones above the pitch, one per Step seconds, repeating; NaN is a rest.
    std::vector<double> Notes;
    double Step = 0.25;
    uint32_t Seed = 1;
};

// A state-variable filter in the topology-preserving form, stable for any cutoff below Nyquist.
struct StateVariableFilter
{
    // The two integrator states, carried from one sample to the next; each layer therefore needs a
    // filter of its own.
    double Low = 0.0, Band = 0.0;

    // The coefficient of a cutoff frequency.
    static double Coefficient(double cutoff)
    {
        // Near half the sample rate the tangent grows without bound, so the cutoff stops at 0.45
        // of the rate, 19845 Hz. Recipes may ask for up to 20000.
        return std::tan(std::numbers::pi * std::clamp(cutoff, 10.0, RATE * 0.45) / RATE);
    }

    // Takes one sample and returns the chosen output. At the cutoff a steady tone comes out
    // multiplied by resonance, whichever of the three types is chosen: 0.7 dampens it slightly, 20
    // makes it ring.
    double Process(double input, double g, double resonance, FilterType type)
    {
        const double k = 1.0 / std::max(resonance, 0.05);
        // Solves for the high-pass output using the states of the previous sample, so there is no
        // delay in the feedback; this must come before the states change.
        const double high = (input - (k + g) * Band - Low) / (1.0 + k * g + g * g);
        const double band = g * high + Band;
        const double low = g * band + Low;
        // Each state moves as far beyond the output as the output moved from the old state. The
        // second line needs the local band, not the updated member Band.
        Band = g * high + band;
        Low = g * band + low;
        switch (type)
        {
        case FilterType::LowPass:
            return low;
        case FilterType::HighPass:
            return high;
        case FilterType::BandPass:
            return band;
        case FilterType::None:
            break;
        }
        return input;
    }
};

// Level at time t: a straight rise over attack, full level for hold, then a squared fall over
// release. With attack 0.1, hold 0.2 and release 0.7, t = 0.05 gives 0.5, t = 0.2 gives 1, and t =
// 0.65 is halfway down the release and gives 0.25.
double envelope(double t, double length, double attack, double hold, double release)
{
    if (t < 0.0 || t >= length)
        return 0.0;
    // An attack of 0 never reaches the division, as t is at least 0 here.
    if (t < attack)
        return t / attack;
    // A release derived from the length turns negative when attack and hold outlast it; the level
    // then stays full up to length.
    if (t < attack + hold || release <= 0.0)
        return 1.0;
    double x = std::min(1.0, (t - attack - hold) / release);
    return (1.0 - x) * (1.0 - x);
}

// Expects phase in [0, 1) and returns a level between -1 and 1. Noise ignores the phase, so pitch
// has no effect on it, and advances the caller's generator instead.
double oscillator(Wave shape, double phase, uint32_t& noise)
{
    switch (shape)
    {
    case Wave::Sine:
        return std::sin(2.0 * std::numbers::pi * phase);
    case Wave::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Saw:
        return 2.0 * phase - 1.0;
    case Wave::Triangle:
        // Rises from -1 at phase 0 to 1 at 0.5, then falls: 0.75 gives 0.
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Wave::Noise:
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // platform.
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits, divided by 2 to the power 23, cover 0 up to just under 2; subtracting
        // 1 centres them on zero.
        return static_cast<double>(noise >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
    return 0.0;
}

// Adds range checks, defaults and the clip's name to the plain field reader, so an error tells
// which clip and which field is wrong.
class RecipeReader
{
public:
    RecipeReader(const std::string& name, const std::string& label)
        : reader(label), place("clip " + JsonFieldReader::Quote(name))
    {
    }

    // Both limits are allowed values. The fallback is returned without a check, so callers must
    // pass one that suits them.
    double Number(const Json& object, std::string_view key, const std::string& field, double fallback,
                  double min, double max)
    {
        auto found = object.find(key);
        if (found == object.end())
            return fallback;
        double value = reader.Number(*found, place, field);
        if (value < min || value > max)
            reader.Fail(place, field,
                        "must lie between " + fmt(min) + " and " + fmt(max) + ", found " + fmt(value));
        return value;
    }

    // Reads either one number or a pair: 440 becomes {440, 440}, and [880, 220] becomes {880,
    // 220}.
    std::pair<double, double> Sweep(const Json& object, std::string_view key, const std::string& field,
                                    double fallback, double min, double max)
    {
        auto found = object.find(key);
        if (found == object.end())
            return {fallback, fallback};
        if (found->is_array())
        {
            if (found->size() != 2)
                reader.Fail(place, field,
                            "expected a number or [from, to], found an array of " +
                                std::to_string(found->size()));
            return {Number(*found, 0, field + "[0]", min, max), Number(*found, 1, field + "[1]", min, max)};
        }
        double value = Number(object, key, field, fallback, min, max);
        return {value, value};
    }

    double Number(const Json& array, size_t index, const std::string& field, double min, double max)
    {
        double value = reader.Number(array[index], place, field);
        if (value < min || value > max)
            reader.Fail(place, field,
                        "must lie between " + fmt(min) + " and " + fmt(max) + ", found " + fmt(value));
        return value;
    }

    // Finds the text among names and returns its value; the names passed over on the way form the
    // list for the error message.
    template <class E>
    E Choice(const Json& object, std::string_view key, const std::string& field, E fallback,
             std::initializer_list<std::pair<const char*, E>> names)
    {
        auto found = object.find(key);
        if (found == object.end())
            return fallback;
        std::string text = reader.String(*found, place, field);
        std::string list;
        for (const auto& [label, value] : names)
        {
            if (text == label)
                return value;
            list += (list.empty() ? "" : ", ") + std::string(label);
        }
        // No return follows, so this relies on Fail throwing.
        reader.Fail(place, field, "must be one of " + list + ", found " + JsonFieldReader::Quote(text));
    }

    JsonFieldReader reader;
    std::string place;

private:
    // Shortens std::to_string's six decimals for messages: 0.100000 becomes 0.1, and 60.000000
    // becomes "60." and then 60. The decimal point stops the stripping, so whole numbers keep
    // their own zeros.
    static std::string fmt(double value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
};

Layer readLayer(RecipeReader& in, const Json& json, const std::string& field, double seconds)
{
    in.reader.Object(json, in.place, field);
    static constexpr std::array<std::string_view, 14> KNOWN{"wave",   "pitch", "gain",    "start",  "length",
                                                            "attack", "hold",  "release", "filter", "tremolo",
                                                            "notes",  "step",  "seed",    "comment"};
    in.reader.NoteUnknown(json, KNOWN, "layer", in.place, field + ".");
    Layer layer;
    layer.Shape = in.Choice<Wave>(json, "wave", field + ".wave", Wave::Sine,
                                  {{"sine", Wave::Sine},
                                   {"square", Wave::Square},
                                   {"saw", Wave::Saw},
                                   {"triangle", Wave::Triangle},
                                   {"noise", Wave::Noise}});
    // The lower limit of 1 Hz keeps the ratio To / From in renderLayer finite and positive.
    std::tie(layer.PitchFrom, layer.PitchTo) = in.Sweep(json, "pitch", field + ".pitch", 440.0, 1.0, 20000.0);
    layer.Gain = in.Number(json, "gain", field + ".gain", 1.0, 0.0, 10.0);
    layer.Start = in.Number(json, "start", field + ".start", 0.0, 0.0, seconds);
    // Needs Start first: in a clip of 2 seconds a layer starting at 0.5 gets 1.5 by default. A
    // given length may run past the end of the clip; renderLayer cuts it there.
    layer.Length = in.Number(json, "length", field + ".length", seconds - layer.Start, 0.0, MAX_SECONDS);
    layer.Attack = in.Number(json, "attack", field + ".attack", 0.005, 0.0, MAX_SECONDS);
    layer.Hold = in.Number(json, "hold", field + ".hold", 0.0, 0.0, MAX_SECONDS);
    if (json.contains("release"))
        layer.Release = in.Number(json, "release", field + ".release", 0.0, 0.0, MAX_SECONDS);
    // Never 0, because renderLayer divides the time by it.
    layer.Step = in.Number(json, "step", field + ".step", 0.25, 0.01, MAX_SECONDS);
    // A double holds every 32-bit integer exactly; a fraction is dropped.
    layer.Seed = static_cast<uint32_t>(in.Number(json, "seed", field + ".seed", 1.0, 0.0, 4294967295.0));
    if (auto notes = json.find("notes"); notes != json.end())
    {
        in.reader.Array(*notes, in.place, field + ".notes");
        // A null entry becomes NaN, the mark of a rest; other notes may lie up to four octaves
        // either way.
        for (size_t i = 0; i < notes->size(); i++)
            layer.Notes.push_back(
                (*notes)[i].is_null()
                    ? std::nan("")
                    : in.Number(*notes, i, field + ".notes[" + std::to_string(i) + "]", -48, 48));
    }
    if (auto filter = json.find("filter"); filter != json.end())
    {
        const std::string name = field + ".filter";
        in.reader.Object(*filter, in.place, name);
        static constexpr std::array<std::string_view, 3> FILTER_KNOWN{"type", "cutoff", "resonance"};
        in.reader.NoteUnknown(*filter, FILTER_KNOWN, "filter", in.place, name + ".");
        // A filter object without a type is a low-pass; only leaving out the whole object means no
        // filter.
        layer.Filter = in.Choice<FilterType>(*filter, "type", name + ".type", FilterType::LowPass,
                                             {{"lowpass", FilterType::LowPass},
                                              {"highpass", FilterType::HighPass},
                                              {"bandpass", FilterType::BandPass}});
        std::tie(layer.CutoffFrom, layer.CutoffTo) =
            in.Sweep(*filter, "cutoff", name + ".cutoff", 1000.0, 10.0, 20000.0);
        layer.Resonance = in.Number(*filter, "resonance", name + ".resonance", 0.7, 0.1, 20.0);
    }
    if (auto tremolo = json.find("tremolo"); tremolo != json.end())
    {
        const std::string name = field + ".tremolo";
        in.reader.Object(*tremolo, in.place, name);
        // These defaults apply only inside a tremolo object. Without one the depth stays 0 and
        // renderLayer skips the tremolo.
        layer.TremoloRate = in.Number(*tremolo, "rate", name + ".rate", 4.0, 0.0, 1000.0);
        layer.TremoloDepth = in.Number(*tremolo, "depth", name + ".depth", 0.5, 0.0, 1.0);
    }
    return layer;
}

// Adds the layer to mix from its start time on, leaving what earlier layers wrote in place.
void renderLayer(const Layer& layer, std::vector<double>& mix)
{
    const size_t first = static_cast<size_t>(layer.Start * RATE);
    // The inner minimum keeps the unsigned subtraction from wrapping when the layer starts at or
    // beyond the end; the count is then 0.
    const size_t count =
        std::min(mix.size() - std::min(mix.size(), first), static_cast<size_t>(layer.Length * RATE));
    StateVariableFilter filter;
    uint32_t noise = layer.Seed * 2654435761u + 12345u;
    double phase = 0.0;
    double g = StateVariableFilter::Coefficient(layer.CutoffFrom);
    // Frequency factors worked out once per note: 12 semitones give 2, and -12 give 0.5. A rest
    // gets an unused 1 so that the indices match those of Notes.
    std::vector<double> noteRatios;
    for (double semitones : layer.Notes)
        noteRatios.push_back(std::isnan(semitones) ? 1.0 : std::pow(2.0, semitones / 12.0));
    const bool pitchSweeps = layer.PitchFrom != layer.PitchTo;
    const bool cutoffSweeps = layer.CutoffFrom != layer.CutoffTo;
    for (size_t i = 0; i < count; i++)
    {
        const double t = static_cast<double>(i) / RATE;
        const double along = layer.Length > 0.0 ? t / layer.Length : 0.0;
        // Sweeps by equal ratios, not equal steps in hertz: from 880 to 220 the halfway pitch is
        // 440, one octave down of two.
        double pitch = pitchSweeps ? layer.PitchFrom * std::pow(layer.PitchTo / layer.PitchFrom, along)
                                   : layer.PitchFrom;
        double level;
        if (layer.Notes.empty())
            level = envelope(t, layer.Length, layer.Attack, layer.Hold,
                             layer.Release.value_or(layer.Length - layer.Attack - layer.Hold));
        else
        {
            // With a step of 0.25, t = 0.6 falls in note 2, 0.1 seconds into it. The envelope
            // restarts with each note and the list repeats: of three notes, note 4 is the one at
            // index 1.
            const size_t note = static_cast<size_t>(t / layer.Step);
            const double semitones = layer.Notes[note % layer.Notes.size()];
            if (std::isnan(semitones))
                level = 0.0;
            else
            {
                pitch *= noteRatios[note % layer.Notes.size()];
                level = envelope(t - static_cast<double>(note) * layer.Step, layer.Step, layer.Attack,
                                 layer.Hold, layer.Release.value_or(layer.Step - layer.Attack - layer.Hold));
            }
        }
        // Phase is summed up sample by sample, not computed from t, so a change of pitch bends the
        // wave without a jump.
        phase += pitch / RATE;
        phase -= std::floor(phase);
        double sample = oscillator(layer.Shape, phase, noise);
        if (layer.Filter != FilterType::None)
        {
            // A sweeping cutoff is followed every 32 samples: the tangent is the costly part.
            if (cutoffSweeps && i % 32 == 0)
                g = StateVariableFilter::Coefficient(layer.CutoffFrom *
                                                     std::pow(layer.CutoffTo / layer.CutoffFrom, along));
            sample = filter.Process(sample, g, layer.Resonance, layer.Filter);
        }
        // The factor swings between 1 and 1 - depth, starting at 1. At rate 4 and depth 0.5 it
        // first reaches 0.5 after 0.125 seconds.
        if (layer.TremoloDepth > 0.0)
            sample *= 1.0 - layer.TremoloDepth * 0.5 *
                                (1.0 - std::cos(2.0 * std::numbers::pi * layer.TremoloRate * t));
        // The sum may go far beyond 1; Render scales it at the end.
        mix[first + i] += sample * level * layer.Gain;
    }
}
} // namespace

// Scales by 32767 on both sides, so -1 becomes -32767 and -32768 is never produced; 0.5 rounds to
// 16384.
int16_t SoundClip::FromLevel(double level)
{
    return static_cast<int16_t>(std::lround(std::clamp(level, -1.0, 1.0) * 32767.0));
}

SoundClip Synth::Render(const std::string& name, const Json& recipe, const std::string& label)
{
    RecipeReader in(name, label);
    in.reader.Object(recipe, in.place, "");
    static constexpr std::array<std::string_view, 5> KNOWN{"seconds", "loop", "peak", "layers", "comment"};
    in.reader.NoteUnknown(recipe, KNOWN, "clip", in.place, "");
    const double seconds =
        in.reader.Number(in.reader.Require(recipe, "seconds", in.place, ""), in.place, "seconds");
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(seconds > 0.0 && seconds <= MAX_SECONDS))
        in.reader.Fail(in.place, "seconds", "must be above 0 and at most 60");
    SoundClip clip;
    clip.Name = name;
    if (auto loop = recipe.find("loop"); loop != recipe.end())
        clip.Loop = in.reader.Bool(*loop, in.place, "loop");
    const double peak = in.Number(recipe, "peak", "peak", 0.8, 0.0, 1.0);
    const Json& layers =
        in.reader.Array(in.reader.Require(recipe, "layers", in.place, ""), in.place, "layers");
    if (layers.empty())
        in.reader.Fail(in.place, "layers", "needs at least one layer");

    const size_t length = static_cast<size_t>(seconds * RATE);
    // Normally 3528 samples, but at most half the clip: a loop of 0.1 seconds has 4410 samples and
    // folds 2205.
    const size_t fold = clip.Loop ? std::min(length / 2, static_cast<size_t>(LOOP_FOLD_SECONDS * RATE)) : 0;
    std::vector<double> mix(length + fold, 0.0);
    for (size_t i = 0; i < layers.size(); i++)
    {
        Layer layer = readLayer(in, layers[i], "layers[" + std::to_string(i) + "]", seconds);
        // A loop's layers run on over the fold, so the folded tail continues the signal.
        if (clip.Loop && !layers[i].contains("length"))
            layer.Length += static_cast<double>(fold) / RATE;
        renderLayer(layer, mix);
    }
    // Called after the last layer has been read, so unknown fields noted in the layers are
    // included.
    in.reader.WarnUnknown();
    // The tail beyond the end fades into the start: where the loop wraps, the signal goes on as it
    // would have.
    for (size_t i = 0; i < fold; i++)
    {
        // At i = 0 the sample comes wholly from mix[length], the direct successor of the clip's
        // last sample; by the end of the fold the start's own signal has taken over.
        const double w = static_cast<double>(i) / static_cast<double>(fold);
        mix[i] = mix[i] * w + mix[length + i] * (1.0 - w);
    }
    mix.resize(length);
    double loudest = 0.0;
    for (double sample : mix)
        loudest = std::max(loudest, std::abs(sample));
    // Brings the loudest sample to peak: 2.5 with a peak of 0.8 gives a scale of 0.32. Layer gains
    // thus only weigh layers against each other. A silent mix gets 0 instead of a division by
    // zero.
    const double scale = loudest > 0.0 ? peak / loudest : 0.0;
    clip.Samples.resize(length);
    for (size_t i = 0; i < length; i++)
        clip.Samples[i] = SoundClip::FromLevel(mix[i] * scale);
    return clip;
}
