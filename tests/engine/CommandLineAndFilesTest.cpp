#include "engine/core/AtomicFile.h"
#include "engine/core/NumberValidator.h"
#include "engine/core/SeedValidator.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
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

// The error of a write that must fail, or "written".
std::string failureOf(const std::filesystem::path& path, std::string_view bytes)
{
    try
    {
        WriteFileAtomically(path, bytes);
        return "written";
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs body in a child process (for process-wide state: limits, the umask, signals) and returns its
// exit status, or 128 + the signal that ended it.
template <typename Body> int inChild(Body body)
{
    pid_t child = fork();
    if (child == 0)
    {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class AtomicFileTest : public ::testing::Test
{
protected:
    // A folder of its own per test: the writer looks through each folder for stale files only once.
    AtomicFileTest()
        : dir(std::filesystem::temp_directory_path() /
              ("ec-atomic-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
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

TEST_F(AtomicFileTest, WritesThroughSymbolicLinksAndLeavesThemLinks)
{
    // A chain of a relative and an absolute link: the file at its end is replaced, beside it.
    std::filesystem::create_directories(dir / "real");
    WriteFileAtomically(dir / "real" / "picture.png", "old");
    std::filesystem::create_symlink("real/picture.png", dir / "first");
    std::filesystem::create_symlink(dir / "first", dir / "second");
    WriteFileAtomically(dir / "second", "new bytes");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "first"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "second"));
    EXPECT_EQ(readAll(dir / "real" / "picture.png"), "new bytes");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"first", "real", "second"}));
    EXPECT_EQ(listing(dir / "real"), std::vector<std::string>{"picture.png"});

    // A link to a file not made yet makes it; a loop of links is reported.
    std::filesystem::create_symlink("made.json", dir / "dangling");
    WriteFileAtomically(dir / "dangling", "{}");
    EXPECT_EQ(readAll(dir / "made.json"), "{}");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling"));
    std::filesystem::create_symlink("loop", dir / "loop");
    EXPECT_TRUE(contains(failureOf(dir / "loop", "x"), "Too many levels of symbolic links"));
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
    const auto kept = dir / "kept.json";
    WriteFileAtomically(kept, "old");
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    const auto fresh = dir / "fresh.json";
    // The umask is the process's: the writes run in a child that sets its own.
    EXPECT_EQ(inChild(
                  [&]
                  {
                      umask(027);
                      WriteFileAtomically(kept, "new");
                      WriteFileAtomically(fresh, "new");
                      // The writer reads the umask without changing it.
                      _exit(umask(0) == 027 ? 0 : 1);
                  }),
              0);
    struct stat status = {};
    ASSERT_EQ(stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "0666 less the umask 027";
    EXPECT_EQ(readAll(kept), "new");
}

TEST_F(AtomicFileTest, DevicesAndPipesAreWrittenDirectlyAndNeverReplaced)
{
    // A reader of the pipe, as a program downstream would be.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string piped;
    std::thread reader(
        [&]
        {
            std::ifstream in(dir / "pipe", std::ios::binary);
            piped.assign(std::istreambuf_iterator<char>(in), {});
        });
    // The writer refuses a pipe nobody reads rather than wait; retry until the reader has opened it.
    std::string outcome;
    for (int attempt = 0; attempt < 500; attempt++)
    {
        outcome = failureOf(dir / "pipe", "through the pipe");
        if (!contains(outcome, "nobody reads"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    EXPECT_EQ(outcome, "written");
    EXPECT_EQ(piped, "through the pipe");
    EXPECT_TRUE(
        contains(failureOf(dir / "pipe", "x"), "it is a pipe that nobody reads (nothing was written)"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));

    // A socket and a folder cannot take a file's bytes and are left as they are.
    int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_TRUE(contains(failureOf(dir / "socket", "x"), "it is a socket, not a file (nothing was written)"));
    EXPECT_TRUE(std::filesystem::is_socket(dir / "socket"));
    close(socket);
    std::filesystem::create_directories(dir / "folder");
    EXPECT_TRUE(contains(failureOf(dir / "folder", "x"), "it is a folder (nothing was written)"));

    // Device nodes of our own (never the system's): the full device fails the write like a full
    // disk, the null device takes it; both stay devices; a block device is refused.
    if (geteuid() != 0)
        GTEST_SKIP() << "device nodes need root to make; the pipe, socket and folder cases ran";
    struct Device
    {
        const char* Name;
        mode_t Kind;
        unsigned Major, Minor;
        const char* Outcome;
    };
    const Device devices[] = {
        {"full", S_IFCHR, 1, 7,
         "wrote 0 of 5 bytes: No space left on device (written directly: it is a device"},
        {"null", S_IFCHR, 1, 3, "written"},
        {"disk", S_IFBLK, 7, 250, "it is a block device, not a file (nothing was written)"},
    };
    for (const Device& device : devices)
    {
        const auto node = dir / device.Name;
        ASSERT_EQ(mknod(node.c_str(), device.Kind | 0600, makedev(device.Major, device.Minor)), 0)
            << device.Name;
        EXPECT_TRUE(contains(failureOf(node, "bytes"), device.Outcome))
            << device.Name << ": " << failureOf(node, "bytes");
        struct stat status = {};
        ASSERT_EQ(lstat(node.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, device.Kind) << device.Name << " was replaced";
    }
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"disk", "folder", "full", "null", "pipe", "socket"}));
}

TEST_F(AtomicFileTest, NamesUpToTheFileSystemsLimitAreWritten)
{
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 8);
    for (size_t length : {static_cast<size_t>(limit) - 8, static_cast<size_t>(limit)})
    {
        const std::string name(length, 'n');
        WriteFileAtomically(dir / name, "old");
        WriteFileAtomically(dir / name, "new");
        EXPECT_EQ(readAll(dir / name), "new") << length;
        std::filesystem::remove(dir / name);
    }
    EXPECT_TRUE(listing(dir).empty());
    EXPECT_TRUE(contains(failureOf(dir / std::string(limit + 1, 'n'), "x"), "File name too long"));
}

TEST_F(AtomicFileTest, StaleTemporaryFilesOfEndedProcessesAreRemoved)
{
    // The temporary files of a process that has ended, of one still running (pid 1) and a file of
    // someone else's that merely looks alike.
    pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string stale = ".out.bin.ec" + std::to_string(ended) + ".Ab3dE9";
    const std::string running = ".out.bin.ec1.Ab3dE9";
    const std::string other = ".out.bin.ec-notes.txt";
    for (const std::string& name : {stale, running, other})
        std::ofstream(dir / name) << "half a file";
    WriteFileAtomically(dir / "out.bin", "whole");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{other, running, "out.bin"}));
}

TEST_F(AtomicFileTest, ASignalDuringAWriteRemovesTheTemporaryFile)
{
    // A child writes large files over and over, the signal at its default; it is ended while a
    // temporary file stands beside the target.
    const auto target = dir / "big.glb";
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        pid_t child = fork();
        if (child == 0)
        {
            ::signal(signal, SIG_DFL);
            const std::string bytes(64 << 20, 'g');
            for (;;)
                WriteFileAtomically(target, bytes);
        }
        bool seen = false;
        for (int wait = 0; wait < 5000 && !seen; wait++)
        {
            for (const std::string& name : listing(dir))
                seen = seen || name.starts_with(".big.glb.ec");
            if (!seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(seen) << "no temporary file was seen";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the signal's default action still ends the process";
        EXPECT_EQ(WTERMSIG(status), signal);
        for (const std::string& name : listing(dir))
            EXPECT_EQ(name, "big.glb") << "left behind after signal " << signal;
    }
}

TEST(NumberValidator, RefusesWhatIsNotAFiniteNumberInRangeSayingTheRange)
{
    using Kind = NumberValidator::Kind;
    struct Case
    {
        NumberValidator Check;
        std::string Text;
        const char* Refusal; // null when accepted
    };
    const Case cases[] = {
        {NumberValidator(Kind::Whole, 0), "0", nullptr},
        {NumberValidator(Kind::Whole, 0), "100000", nullptr},
        {NumberValidator(Kind::Whole, 0), "-3", "must be a whole number of at least 0, not \"-3\""},
        {NumberValidator(Kind::Whole, 0), "2.5", "must be a whole number of at least 0, not \"2.5\""},
        {NumberValidator(Kind::Whole, 0), "nan", "must be a whole number of at least 0, not \"nan\""},
        {NumberValidator(Kind::Whole, 1, 8), "9", "must be a whole number from 1 to 8, not \"9\""},
        {NumberValidator(Kind::Real, 0, 1, true), "0.02", nullptr},
        {NumberValidator(Kind::Real, 0, 1, true), "1", nullptr},
        {NumberValidator(Kind::Real, 0, 1, true), "0", "must be a number above 0 and at most 1, not \"0\""},
        {NumberValidator(Kind::Real, 0, 1, true), "nan",
         "must be a number above 0 and at most 1, not \"nan\""},
        {NumberValidator(Kind::Real, 0, 1, true), "-nan", "must be a number above 0 and at most 1"},
        {NumberValidator(Kind::Real, 0, 1, true), "inf", "must be a number above 0 and at most 1"},
        {NumberValidator(Kind::Real, 0, 1, true), "1e-400", "must be a number above 0 and at most 1"},
        {NumberValidator(Kind::Real, 0, 1, true), "0.5s", "must be a number above 0 and at most 1"},
        {NumberValidator(Kind::Real, -1, 1), "", "must be a number from -1 to 1, not \"\""},
    };
    for (const Case& c : cases)
    {
        std::string text = c.Text;
        const std::string refusal = c.Check(text);
        if (c.Refusal)
            EXPECT_EQ(refusal.rfind(c.Refusal, 0), 0u) << c.Text << ": " << refusal;
        else
            EXPECT_EQ(refusal, "") << c.Text;
    }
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
