#pragma once

#include <string>
#include <string_view>
#include <vector>

class SceneObject;

// Severity of a log entry.
enum class LogLevel
{
    Debug = -1,
    Info = 0,
    Warning = 1,
    Error = 2,
    Off = 3,
};

// One logged message; ContextName is the path of the context object, empty when there was none.
struct LogEntry
{
    LogLevel Level = LogLevel::Info;
    std::string Message;
    std::string ContextName;
};

// The engine's log: detail for debugging below three levels, written to standard error through spdlog and to
// every live LogCapture. Any thread may log.
class Log
{
public:
    // Logs detail that is printed only when the print level is Debug (per-frame or per-chunk news).
    static void Debug(std::string_view message);
    // Logs an information message.
    static void Info(std::string_view message);
    // Logs a warning.
    static void Warning(std::string_view message);
    // Logs an error; context, when given, names the scene object the error is about.
    static void Error(std::string_view message, const SceneObject* context = nullptr);
    // Logs at the given level.
    static void Write(LogLevel level, std::string_view message, const SceneObject* context = nullptr);
    // Messages below this level are not printed (captures still see them). Default: Info.
    static void SetPrintLevel(LogLevel level);
    // Parses "debug", "info", "warning", "error" or "off"; returns false for anything else.
    static bool ParseLevel(std::string_view text, LogLevel& level);
    // How an entry's context object is named (its path in the scene). The scene layer installs
    // it; without one, entries carry no context name. Call before any thread logs.
    static void SetContextNamer(std::string (*namer)(const SceneObject* context));
};

// Records every entry logged while it lives, from any thread (for tests and tools).
class LogCapture
{
public:
    // Starts recording; with silence set, nothing is printed while the capture lives.
    explicit LogCapture(bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the entries recorded so far, oldest first.
    std::vector<LogEntry> Entries() const;
    // The messages of the entries at the given level, oldest first.
    std::vector<std::string> Messages(LogLevel level) const;
    // Forgets what was recorded.
    void Clear();

private:
    friend class Log;
    void record(const LogEntry& entry);

    bool silence;
    std::vector<LogEntry> entries;
};
