/*
 * Turns each message into one entry, hands it to every registered LogCapture under a single lock,
 * and then prints it through spdlog unless a capture silences it or its level is too low. Captures
 * enter the shared list when constructed and leave it when destroyed, so Write meets only live
 * ones. Printing happens after the lock is released.
 */
#include "engine/core/Log.h"

#include "engine/core/LockOrder.h"

#include <algorithm>
#include <mutex>
#include <spdlog/spdlog.h>

namespace
{
// One lock for the capture list and every capture's entries: logging is rare enough. The
// innermost lock: it may be taken under any other, and nothing is taken while it is held.
OrderedMutex& logMutex()
{
    static OrderedMutex mutex{"log lock", 100};
    return mutex;
}

std::vector<LogCapture*>& captures()
{
    // Local to the function, so a capture made during another file's static initialisation finds
    // the list ready.
    static std::vector<LogCapture*> list;
    return list;
}

LogLevel printLevel = LogLevel::Info;
std::string (*contextNamer)(const SceneObject*) = nullptr;
} // namespace

void Log::Debug(std::string_view message)
{
    Write(LogLevel::Debug, message);
}

void Log::Info(std::string_view message)
{
    Write(LogLevel::Info, message);
}

void Log::Warning(std::string_view message)
{
    Write(LogLevel::Warning, message);
}

void Log::Error(std::string_view message, const SceneObject* context)
{
    Write(LogLevel::Error, message, context);
}

void Log::Write(LogLevel level, std::string_view message, const SceneObject* context)
{
    // The namer runs before the log lock is taken, because nothing else may be locked under it.
    LogEntry entry{level, std::string(message),
                   context && contextNamer ? contextNamer(context) : std::string()};
    bool silenced = false;
    {
        std::lock_guard lock(logMutex());
        for (LogCapture* capture : captures())
        {
            capture->record(entry);
            // One silencing capture is enough to stop the printing, but the loop goes on so that
            // the others still record.
            silenced = silenced || capture->silence;
        }
    }
    // With the print level at Warning (1), an Info entry (0) ends here; at Off (3), an Error (2)
    // does too.
    if (silenced || level < printLevel)
        return;
    std::string text =
        entry.ContextName.empty() ? entry.Message : entry.Message + " [" + entry.ContextName + "]";
    switch (level)
    {
    case LogLevel::Debug:
        // The text is an argument, not the format string, so braces in a message print as they
        // are.
        spdlog::debug("{}", text);
        break;
    case LogLevel::Info:
        spdlog::info("{}", text);
        break;
    case LogLevel::Warning:
        spdlog::warn("{}", text);
        break;
    default:
        spdlog::error("{}", text);
        break;
    }
}

void Log::SetContextNamer(std::string (*namer)(const SceneObject* context))
{
    contextNamer = namer;
}

void Log::SetPrintLevel(LogLevel level)
{
    printLevel = level;
    // spdlog drops debug lines below its own level.
    spdlog::set_level(level == LogLevel::Debug ? spdlog::level::debug : spdlog::level::info);
}

// Matches whole lower-case names only; on failure level keeps its old value.
bool Log::ParseLevel(std::string_view text, LogLevel& level)
{
    static constexpr std::pair<std::string_view, LogLevel> NAMES[] = {{"debug", LogLevel::Debug},
                                                                      {"info", LogLevel::Info},
                                                                      {"warning", LogLevel::Warning},
                                                                      {"error", LogLevel::Error},
                                                                      {"off", LogLevel::Off}};
    for (auto [name, value] : NAMES)
        if (name == text)
        {
            level = value;
            return true;
        }
    return false;
}

LogCapture::LogCapture(bool silence) : silence(silence)
{
    std::lock_guard lock(logMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture()
{
    // Waits for a Write that is going through the list; after the removal no logging thread can
    // reach this object.
    std::lock_guard lock(logMutex());
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<LogEntry> LogCapture::Entries() const
{
    std::lock_guard lock(logMutex());
    // The copy is complete before the lock is released, so later logging cannot change it.
    return entries;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const
{
    std::lock_guard lock(logMutex());
    std::vector<std::string> result;
    for (const LogEntry& entry : entries)
        if (entry.Level == level)
            result.push_back(entry.Message);
    return result;
}

void LogCapture::Clear()
{
    std::lock_guard lock(logMutex());
    entries.clear();
}

// Write calls this with the log lock held, so it must not take that lock again.
void LogCapture::record(const LogEntry& entry)
{
    entries.push_back(entry);
}
