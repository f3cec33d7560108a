#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <string>

// A command-line check for seeds: a whole number from 0 to max written in decimal digits only.
// Refuses "-1" (which would wrap around), numbers beyond max (2^64 would wrap to 0) and "1e23" or
// "7.5" (which a number parser would cut or round), so different texts never give the same seed.
// Header-only, for the programs that parse command lines with CLI11.
class SeedValidator : public CLI::Validator
{
public:
    explicit SeedValidator(uint64_t max = UINT64_MAX)
        : CLI::Validator(
              [max](std::string& text)
              {
                  uint64_t value = 0;
                  const char* end = text.data() + text.size();
                  auto [stop, error] = std::from_chars(text.data(), end, value);
                  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
                  if (!digits || error != std::errc() || stop != end || value > max)
                      return "a seed is a whole number from 0 to " + std::to_string(max) + ", not \"" + text +
                             "\"";
                  return std::string();
              },
              "SEED")
    {
    }
};
