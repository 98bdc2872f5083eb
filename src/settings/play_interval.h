// The time a timed show waits on each picture when the user chose it freely
// ("IntervalSeconds" in [Mode]) rather than one of the three speeds, and the steps by which
// the + and - keys change it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int32_t kMinIntervalMs = 500;       // 0.5 s
constexpr int32_t kMaxIntervalMs = 3600000;   // one hour

// The interval of one of the three speeds (0 slow 10 s, 1 medium 5 s, 2 fast 0.5 s).
int32_t SpeedIntervalMs(int32_t playSpeed);

// The speed 0-2 whose interval is nearest to `intervalMs` (a tie goes to the slower one):
// what an older reader of the same file plays.
int32_t NearestPlaySpeed(int32_t intervalMs);

// "2.5", "2,5", " 10 ", "0.75" -> milliseconds, rounded to the nearest; none for text
// that is not a plain decimal number or lies outside 0.5-3600 s.
std::optional<int32_t> ParseIntervalSeconds(const std::string& text);

// The INI form: "2.5", "10", "0.75" (a decimal point, no trailing zeros).
std::string FormatIntervalSeconds(int32_t intervalMs);
// The form shown to the user: "2,5 s", "10 s".
std::string DisplayIntervalSeconds(int32_t intervalMs);

// The next interval up (direction > 0) or down from `intervalMs` on the ladder of 0.5 s
// steps below 3 s, 1 s steps below 10 s and 5 s steps above, within 0.5-3600 s. An
// interval between two rungs goes to the nearer rung on that side.
int32_t StepIntervalMs(int32_t intervalMs, int direction);
