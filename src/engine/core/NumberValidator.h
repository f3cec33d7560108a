#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <string>

// A command-line check for a number in a range: a whole number (Whole) or any real number from Min
// (or above it, with MinExcluded) to Max, where given. Refuses NaN, infinities, text that is not
// wholly a number and numbers out of the range with a message that says the range in the words a
// user typed ("a whole number of at least 0, not \"-3\""). Header-only, for the programs that parse
// command lines with CLI11.
class NumberValidator : public CLI::Validator
{
public:
    enum class Kind
    {
        Whole,
        Real,
    };

    NumberValidator(Kind kind, double min, std::optional<double> max = std::nullopt, bool minExcluded = false)
        : CLI::Validator(
              [=](std::string& text)
              {
                  const bool whole = kind == Kind::Whole;
                  std::string wanted = whole ? "a whole number" : "a number";
                  wanted += minExcluded ? fmt::format(" above {}", min)
                            : max       ? fmt::format(" from {}", min)
                                        : fmt::format(" of at least {}", min);
                  if (max)
                      wanted += (minExcluded ? " and at most " : " to ") + fmt::format("{}", *max);
                  const std::string refusal = "must be " + wanted + ", not \"" + text + "\"";
                  double value = 0.0;
                  const char* end = text.data() + text.size();
                  if (whole)
                  {
                      long long number = 0;
                      auto [stop, error] = std::from_chars(text.data(), end, number);
                      if (text.empty() || error != std::errc() || stop != end)
                          return refusal;
                      value = static_cast<double>(number);
                  }
                  else
                  {
                      char* stop = nullptr;
                      value = std::strtod(text.c_str(), &stop);
                      if (text.empty() || stop != end || !std::isfinite(value))
                          return refusal;
                  }
                  if ((minExcluded ? value <= min : value < min) || (max && value > *max))
                      return refusal;
                  return std::string();
              },
              // The range as --help shows it after the type: ">= 0", "in [1 - 8]", "in (0 - 1]".
              !max ? (minExcluded ? "> " : ">= ") + fmt::format("{}", min)
                   : (minExcluded ? "in (" : "in [") + fmt::format("{} - {}]", min, *max))
    {
    }
};
