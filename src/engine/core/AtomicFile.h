#pragma once

#include <filesystem>
#include <string_view>

// Writes bytes to a file so that readers only ever see the old file or the complete new one: the
// bytes go to a temporary file in the same folder, every write and the close are checked, and only
// then is it renamed over the target. Throws std::runtime_error naming the file and the reason
// (disk full, file size limit, no such folder, ...) when anything fails; the temporary file is
// removed then and an existing target is left as it was. Any thread; one call per target at a time.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
