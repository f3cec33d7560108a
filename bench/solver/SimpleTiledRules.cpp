// Writes the rules of the simple-tiled samples that solver_bench solves (BM_SampleSet) as plain
// text, so that another solver's driver can solve the very same rules side by side.

#include "SimpleTiledSet.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fstream>
#include <iostream>

// Loads each sample of SimpleTiledSet::Samples() from the checkout and writes one rule file for
// it: a header line with size and periodicity, then what WriteRules prints. The size belongs in
// the file name because Summer is listed at 20 and at 128, giving Summer-20.rules and
// Summer-128.rules; a subset adds its name, as in Circuit-Turnless-34.rules. Samples are handled
// one after another, so the first exception ends the run with exit code 1 and leaves the files
// written before it in place. Faulty arguments return from CLI11_PARSE before anything is created.
int main(int argc, char** argv)
{
    CLI::App app("Writes the rules of the simple-tiled samples of a checkout of the original WFC repository "
                 "as plain text: one file NAME[-SUBSET]-SIZE.rules per sample, a line \"sample SIZE "
                 "PERIODIC\" (PERIODIC 1 when the map repeats at its sides) and then the rules.");
    std::string repository, output;
    app.add_option("repository", repository, "Checkout of the original WFC repository (holds tilesets/)")
        ->required();
    app.add_option("output", output, "Folder the rule files are written to (made when missing)")->required();
    CLI11_PARSE(app, argc, argv);
    try
    {
        std::filesystem::create_directories(output);
        for (const SimpleTiledSet::Sample& sample : SimpleTiledSet::Samples())
        {
            const SimpleTiledSet set =
                SimpleTiledSet::Load(SimpleTiledSet::FileOf(repository, sample), sample.Subset);
            const std::string name = fmt::format("{}{}{}-{}.rules", sample.Name, *sample.Subset ? "-" : "",
                                                 sample.Subset, sample.Size);
            const std::filesystem::path file = std::filesystem::path(output) / name;
            std::ofstream out(file);
            out << "sample " << sample.Size << " " << (sample.Periodic ? 1 : 0) << "\n";
            set.WriteRules(out);
            if (!out)
                throw SimpleTiledSetError(fmt::format("{}: cannot be written", file.string()));
            std::cout << fmt::format("{}: {} variants\n", file.string(), set.Count());
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << "simple_tiled_rules: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
