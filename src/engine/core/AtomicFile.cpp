#include "engine/core/AtomicFile.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Temporary names are ".NAME.ecPID.XXXXXX": the writer's mark and process id tell a temporary
// file of a process that has ended (to be removed) from one being written right now.
constexpr const char* MARK = ".ec";
constexpr int RANDOM_LETTERS = 6;
constexpr int MAX_LINK_HOPS = 40;

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int error,
                       const char* outcome = "nothing was replaced")
{
    throw std::runtime_error(path.string() + ": cannot write the file: " + what +
                             (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + " (" +
                             outcome + ")");
}

// The names of the temporary files being written, for the signal handler: a slot is claimed by
// one writer, and its name is read by the handler only while Ready is set.
struct InFlight
{
    std::atomic<bool> Claimed{false};
    std::atomic<bool> Ready{false};
    char Name[PATH_MAX] = {};
};
std::array<InFlight, 16> inFlight;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads these flags");

void removeAndEnd(int signal)
{
    RemoveUnfinishedFiles();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    // Delivered when the handler returns, with the default action: the process ends as it would have.
    ::raise(signal);
}

// Looked at on every write, not once: a program may set a signal back to its default at any time.
void installSignalHandling()
{
    // Beyond a file size limit the kernel sends SIGXFSZ, which would end the program with the
    // temporary file left behind; ignored, the write fails with EFBIG and is reported like any other.
    struct sigaction current = {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
    // Signals that end the program by default first remove the unfinished files; a program with
    // handlers of its own keeps them (and ends its writes itself).
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler = {};
        handler.sa_handler = removeAndEnd;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

// Holds back the signals that remove unfinished files while it lives, on this thread: a file
// created and not yet announced to the handler would be left behind by one arriving in between.
class StopSignalsHeld
{
public:
    StopSignalsHeld()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&stops, signal);
        held = ::pthread_sigmask(SIG_BLOCK, &stops, &previous) == 0;
    }
    ~StopSignalsHeld()
    {
        if (held)
            ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous;
    bool held = false;
};

// Closes the descriptor and removes the temporary file unless it has been renamed into place;
// keeps the file's name where the signal handler finds it meanwhile.
class Temporary
{
public:
    Temporary() = default;
    ~Temporary()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
        if (!Name.empty())
            ::unlink(Name.c_str());
        Forget();
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Makes the name known to the signal handler (not when all slots are taken: the file is then
    // removed as a stale one by a later write).
    void Announce()
    {
        if (Name.size() >= PATH_MAX)
            return;
        for (size_t i = 0; i < inFlight.size(); i++)
        {
            bool expected = false;
            if (inFlight[i].Claimed.compare_exchange_strong(expected, true))
            {
                std::memcpy(inFlight[i].Name, Name.c_str(), Name.size() + 1);
                inFlight[i].Ready.store(true);
                slot = static_cast<int>(i);
                return;
            }
        }
    }
    // After the rename, or before the file is removed here.
    void Forget()
    {
        if (slot < 0)
            return;
        inFlight[slot].Ready.store(false);
        inFlight[slot].Claimed.store(false);
        slot = -1;
    }

    std::string Name;
    int Descriptor = -1;

private:
    int slot = -1;
};

bool writeAll(int descriptor, std::string_view bytes, size_t& written, int& error)
{
    written = 0;
    while (written < bytes.size())
    {
        ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

std::string progress(size_t written, size_t total)
{
    return "wrote " + std::to_string(written) + " of " + std::to_string(total) + " bytes";
}

// The file a chain of symbolic links ends at (which need not exist yet), or the path itself.
std::filesystem::path followLinks(const std::filesystem::path& path)
{
    std::filesystem::path target = path;
    for (int hops = 0;; hops++)
    {
        struct stat status = {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        if (hops == MAX_LINK_HOPS)
            fail(path, "following its symbolic links", ELOOP);
        std::error_code error;
        std::filesystem::path link = std::filesystem::read_symlink(target, error);
        if (error)
            fail(path, "reading the symbolic link " + target.string(), error.value());
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

// Devices and pipes cannot be replaced by a file without breaking whatever uses them; the bytes go
// to them directly. A FIFO nobody reads would block the writer for ever, so that is refused.
void writeDirectly(const std::filesystem::path& path, const std::filesystem::path& target,
                   std::string_view bytes, bool fifo)
{
    const char* outcome = "written directly: it is a device or a pipe";
    int descriptor = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    if (descriptor < 0)
    {
        if (errno == ENXIO && fifo)
            fail(path, "it is a pipe that nobody reads", 0, "nothing was written");
        fail(path, "opening it", errno, "nothing was written");
    }
    if (fifo)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    size_t written = 0;
    int error = 0;
    bool whole = writeAll(descriptor, bytes, written, error);
    if (::close(descriptor) != 0 && whole)
    {
        whole = false;
        error = errno;
    }
    if (!whole)
        fail(path, progress(written, bytes.size()), error, outcome);
}

// Whether a name is one of this writer's temporary names (".NAME.ecPID.XXXXXX") and, if so, the
// process that wrote it.
std::optional<pid_t> writerOf(std::string_view name)
{
    const size_t letters = name.size() >= RANDOM_LETTERS + 1 ? name.size() - RANDOM_LETTERS - 1 : 0;
    if (name.size() < 2 || name[0] != '.' || letters == 0 || name[letters] != '.')
        return std::nullopt;
    const size_t mark = name.rfind(MARK, letters);
    if (mark == 0 || mark == std::string_view::npos)
        return std::nullopt;
    std::string_view digits = name.substr(mark + std::strlen(MARK), letters - mark - std::strlen(MARK));
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    for (char c : name.substr(letters + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(digits)));
}

// Removes this writer's temporary files in the folder whose process no longer runs (ended by
// SIGKILL, a crash or a power cut). Each folder is looked through once per process, so writing
// many files into one folder stays linear.
void removeStale(const std::filesystem::path& folder)
{
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard guard(lock);
        std::error_code error;
        std::filesystem::path key = std::filesystem::absolute(folder, error);
        if (!seen.insert(error ? folder.string() : key.lexically_normal().string()).second)
            return;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const pid_t own = ::getpid();
    while (dirent* entry = ::readdir(listing))
    {
        std::optional<pid_t> writer = writerOf(entry->d_name);
        struct stat status = {};
        if (writer && *writer != own && ::kill(*writer, 0) != 0 && errno == ESRCH &&
            ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

std::string randomLetters()
{
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string letters;
    for (int i = 0; i < RANDOM_LETTERS; i++)
        letters += LETTERS[random() % (sizeof(LETTERS) - 1)];
    return letters;
}

void syncFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        fail(path, "opening its folder to sync it", errno, "the new file is in place");
    // Some file systems cannot sync a folder (EINVAL); the rename is as safe as they make it.
    if (::fsync(descriptor) != 0 && errno != EINVAL)
    {
        int error = errno;
        ::close(descriptor);
        fail(path, "syncing its folder", error, "the new file is in place");
    }
    ::close(descriptor);
}
} // namespace

void RemoveUnfinishedFiles() noexcept
{
    for (InFlight& file : inFlight)
        if (file.Ready.load())
            ::unlink(file.Name);
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    installSignalHandling();
    const std::filesystem::path target = followLinks(path);
    struct stat existing = {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
    {
        if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))
            return writeDirectly(path, target, bytes, S_ISFIFO(existing.st_mode));
        const char* kind = S_ISDIR(existing.st_mode)    ? "it is a folder"
                           : S_ISBLK(existing.st_mode)  ? "it is a block device, not a file"
                           : S_ISSOCK(existing.st_mode) ? "it is a socket, not a file"
                                                        : "it is not a regular file";
        fail(path, kind, 0, "nothing was written");
    }

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // The temporary name is cut to fit the file system's limit on names, not the target's.
    const std::string pid = std::to_string(::getpid());
    const size_t added = 1 + std::strlen(MARK) + pid.size() + 1 + RANDOM_LETTERS;
    std::string base = target.filename().string();
    if (base.size() + added > static_cast<size_t>(nameMax))
        base.resize(static_cast<size_t>(nameMax) > added ? static_cast<size_t>(nameMax) - added : 1);
    const std::string prefix = "." + base + MARK;
    removeStale(folder);

    Temporary temporary;
    // A new file gets the usual permissions through open's umask; a replaced one keeps its own.
    const mode_t mode = exists ? 0600 : 0666;
    int createError = 0;
    {
        // The file is created and announced to the signal handler as one step.
        StopSignalsHeld held;
        for (int attempt = 0; attempt < 100 && temporary.Descriptor < 0; attempt++)
        {
            std::string name = (folder / (prefix + pid + "." + randomLetters())).string();
            temporary.Descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (temporary.Descriptor >= 0)
                temporary.Name = std::move(name);
            else if (errno != EEXIST)
                break;
        }
        createError = errno;
        if (temporary.Descriptor >= 0)
            temporary.Announce();
    }
    if (temporary.Descriptor < 0)
        fail(path, "cannot create a temporary file beside it", createError);
    if (exists)
    {
        // Ownership first: a change of owner clears the set-id bits that the mode then restores.
        // Only root may give a file away; another user's file becomes the writer's.
        if (::fchown(temporary.Descriptor, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
            fail(path, "giving the new file the old one's owner", errno);
        if (::fchmod(temporary.Descriptor, existing.st_mode & 07777) != 0)
            fail(path, "giving the new file the old one's permissions", errno);
    }

    size_t written = 0;
    int error = 0;
    if (!writeAll(temporary.Descriptor, bytes, written, error))
        fail(path, progress(written, bytes.size()), error);
    if (::fsync(temporary.Descriptor) != 0)
        fail(path, "syncing the temporary file", errno);
    int descriptor = temporary.Descriptor;
    temporary.Descriptor = -1;
    if (::close(descriptor) != 0)
        fail(path, "closing the temporary file", errno);
    if (::rename(temporary.Name.c_str(), target.c_str()) != 0)
        fail(path, "renaming the temporary file into place", errno);
    temporary.Forget();
    temporary.Name.clear();
    syncFolder(path, folder);
}
