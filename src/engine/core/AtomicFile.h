#pragma once

#include <filesystem>
#include <string_view>

// Writes bytes to a file so that readers only ever see the old file or the complete new one: the
// bytes go to a temporary file beside the target, every write, the fsync and the close are checked,
// and only then is it renamed over the target and the folder synced. A symbolic link is followed
// (the file it points to is replaced, the link stays); a replaced file keeps its permissions and
// owner; a new file gets 0666 less the umask. A character device or a pipe (/dev/stdout, a FIFO)
// is written directly, never replaced; a block device, a socket or a folder is refused. Names up
// to the file system's limit work; temporary files of this writer left beside the target by a
// process that no longer runs are removed. Throws std::runtime_error naming the file and the
// reason (disk full, file size limit, no such folder, ...); the temporary file is removed then,
// and on SIGINT, SIGTERM or SIGHUP while it exists (where the program left those signals at their
// default), and an existing target is left as it was. Any thread; one call per target at a time.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files of the writes under way. Async-signal-safe: for a program's own
// signal handler that is about to end the process in the middle of a write.
void RemoveUnfinishedFiles() noexcept;
