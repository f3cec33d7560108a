/*
 * Checks that WriteFileAtomically either replaces a target whole or leaves it as it was, and that
 * SeedValidator lets a command line option take nothing but plain whole numbers up to a limit. The
 * file tests share a scratch folder and compare both the target's bytes and the folder's listing,
 * so a leftover temporary file fails them as surely as wrong content. The seed test runs a table
 * of texts, each through a fresh parser.
 */
#include "engine/core/AtomicFile.h"
#include "engine/core/SeedValidator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything in the folder, so leftovers of a failed write show.
std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting lets the result be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicFileTest : public ::testing::Test
{
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    AtomicFileTest() : dir(std::filesystem::temp_directory_path() / ("ec-atomic-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(dir);
    }
    ~AtomicFileTest() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndLeavesNothingBeside)
{
    WriteFileAtomically(dir / "out.bin", "a longer old file");
    // The explicit length of 9 keeps the bytes after the embedded zero. The old text has 17 bytes,
    // so writing over it without truncating would leave a tail.
    WriteFileAtomically(dir / "out.bin", std::string("new\0bytes", 9));
    EXPECT_EQ(readAll(dir / "out.bin"), std::string("new\0bytes", 9));
    EXPECT_EQ(listing(dir), std::vector<std::string>{"out.bin"});
}

TEST_F(AtomicFileTest, AMissingFolderIsReportedWithThePath)
{
    try
    {
        WriteFileAtomically(dir / "absent" / "out.png", "bytes");
        ADD_FAILURE() << "written";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(
            std::string(error.what()).find((dir / "absent" / "out.png").string() + ": cannot write the file"),
            std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(listing(dir).empty());
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFile)
{
    // A file size limit makes the write fail half way, as a full disk would. The limit applies to
    // the whole process, so the write runs in a child.
    const auto target = dir / "picture.png";
    WriteFileAtomically(target, "the old picture");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // 4096 bytes against the 100000 written below, so the limit is hit partway through.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try
        {
            WriteFileAtomically(target, std::string(100000, 'x'));
        }
        catch (const std::runtime_error& error)
        {
            // Leaving by _exit matters: a return from the test would run the fixture's destructor
            // in the child and remove the folder the parent still inspects.
            _exit(std::string(error.what()).find("File too large") != std::string::npos ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Writing past the limit raises SIGXFSZ, which by default ends the process, so an ordinary
    // exit has to be established before the exit code means anything.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: another error";
    EXPECT_EQ(readAll(target), "the old picture");
    EXPECT_EQ(listing(dir), std::vector<std::string>{"picture.png"});
}

TEST(SeedValidator, AcceptsExactlyTheWholeNumbersInRange)
{
    struct Case
    {
        std::string Text;
        uint64_t Max;
        bool Accepted;
    };
    const Case cases[] = {
        {"0", UINT64_MAX, true},
        {"18446744073709551615", UINT64_MAX, true},
        {"4294967295", UINT32_MAX, true},
        // Each of these used to become some seed other than the one written.
        {"-1", UINT64_MAX, false},
        {"18446744073709551616", UINT64_MAX, false},
        {"4294967296", UINT32_MAX, false},
        {"1e23", UINT64_MAX, false},
        {"7.5", UINT64_MAX, false},
        {"+7", UINT64_MAX, false},
        {"0x10", UINT64_MAX, false},
        {" 7", UINT64_MAX, false},
    };
    for (const Case& c : cases)
    {
        CLI::App app;
        uint64_t seed = 12345;
        // The target is 64 bits wide in every case, so 4294967296 with the 32-bit limit can be
        // refused by the validator alone.
        app.add_option("--seed", seed)->check(SeedValidator(c.Max));
        // Joined with "=", a text such as "-1" cannot be taken for an option of its own.
        std::vector<std::string> arguments = {"--seed=" + c.Text};
        bool accepted = true;
        try
        {
            app.parse(arguments);
        }
        catch (const CLI::ParseError& error)
        {
            accepted = false;
            EXPECT_NE(
                std::string(error.what()).find("a seed is a whole number from 0 to " + std::to_string(c.Max)),
                std::string::npos)
                << error.what();
        }
        EXPECT_EQ(accepted, c.Accepted) << c.Text;
        if (accepted)
        {
            // Comparing as text shows that the value arrived unchanged; the initial 12345 matches
            // no row, so an option left unset fails too.
            EXPECT_EQ(std::to_string(seed), c.Text);
        }
    }
}
} // namespace
