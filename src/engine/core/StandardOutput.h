#pragma once

#include <string_view>

// The end of a program's standard output: a write to it can fail (a full disk behind a
// redirection, a closed pipe) without any call noticing, so a program checks it before it exits.
// Main thread, once, as the last thing before main returns.
class StandardOutput
{
public:
    // Flushes and closes standard output. Returns false, after printing "PROGRAM: standard output
    // cannot be written: REASON" to standard error, when that or any earlier write to it failed.
    static bool Close(std::string_view program);
    // The exit status for a program that would end with status: 1 instead of 0 when standard
    // output could not be written, status otherwise.
    static int Finish(std::string_view program, int status);
};
