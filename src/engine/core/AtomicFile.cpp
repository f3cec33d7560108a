#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int error)
{
    throw std::runtime_error(path.string() + ": cannot write the file: " + what + ": " +
                             std::strerror(error) + " (nothing was replaced)");
}

// Closes and removes the temporary file unless it has been renamed into place.
class Temporary
{
public:
    explicit Temporary(std::string name) : Name(std::move(name)) {}
    ~Temporary()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
        if (!Name.empty())
            ::unlink(Name.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    std::string Name;
    int Descriptor = -1;
};
} // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    // Beyond a file size limit the kernel sends SIGXFSZ, which would end the program with the
    // temporary file left behind; ignored, the write fails with EFBIG and is reported like any other.
    static std::once_flag ignoreSizeSignal;
    std::call_once(ignoreSizeSignal,
                   []
                   {
                       struct sigaction current = {};
                       if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
                           ::signal(SIGXFSZ, SIG_IGN);
                   });
    std::filesystem::path folder = path.parent_path();
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    Temporary temporary(pattern);
    temporary.Descriptor = ::mkstemp(temporary.Name.data());
    if (temporary.Descriptor < 0)
    {
        int error = errno;
        temporary.Name.clear();
        fail(path, "cannot create a temporary file beside it", error);
    }
    // mkstemp makes the file private; the result should carry the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temporary.Descriptor, 0666 & ~mask);

    size_t written = 0;
    while (written < bytes.size())
    {
        ssize_t n = ::write(temporary.Descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(path, "wrote " + std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes",
                 n < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(n);
    }
    int descriptor = temporary.Descriptor;
    temporary.Descriptor = -1;
    if (::close(descriptor) != 0)
        fail(path, "closing the temporary file", errno);
    if (::rename(temporary.Name.c_str(), path.c_str()) != 0)
        fail(path, "renaming the temporary file into place", errno);
    temporary.Name.clear();
}
