/*
 * Ends standard output and folds its outcome into the exit status.
 */
#include "engine/core/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

bool StandardOutput::Close(std::string_view program)
{
    // Asked first, because the stream cannot be queried once fclose has run.
    const bool earlier = std::ferror(stdout) != 0;
    errno = 0;
    int error = std::fflush(stdout) != 0 ? errno : 0;
    if (std::fclose(stdout) != 0 && error == 0)
        error = errno;
    if (!earlier && error == 0)
        return true;
    std::string reason = error != 0 ? std::strerror(error) : "an earlier write failed";
    std::fprintf(stderr, "%.*s: standard output cannot be written: %s\n", static_cast<int>(program.size()),
                 program.data(), reason.c_str());
    return false;
}

int StandardOutput::Finish(std::string_view program, int status)
{
    // Close runs whatever the status is; if it fails, 0 becomes 1 but 3 stays 3.
    return Close(program) || status != 0 ? status : 1;
}
