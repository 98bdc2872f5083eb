#include "play_interval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int32_t SpeedIntervalMs(int32_t playSpeed) {
    switch (playSpeed) {
        case 0: return 10000;
        case 2: return 500;
        default: return 5000;
    }
}

int32_t NearestPlaySpeed(int32_t intervalMs) {
    int32_t best = 0;
    int64_t bestDistance = -1;
    for (int32_t speed : {0, 1, 2}) {  // slowest first: it keeps a tie
        const int64_t distance = std::llabs(int64_t(intervalMs) - SpeedIntervalMs(speed));
        if (bestDistance < 0 || distance < bestDistance) best = speed, bestDistance = distance;
    }
    return best;
}

std::optional<int32_t> ParseIntervalSeconds(const std::string& text) {
    size_t i = 0, end = text.size();
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    // Digits, at most one decimal mark, more digits: parsed by hand, so that no locale
    // decides what the mark is.
    int64_t whole = 0, fraction = 0, scale = 1;
    bool digits = false, mark = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (!mark) {
                whole = whole * 10 + (c - '0');
                if (whole > 1000000) return std::nullopt;
            } else if (scale < 1000000) {
                fraction = fraction * 10 + (c - '0');
                scale *= 10;
            }
        } else if ((c == '.' || c == ',') && !mark) {
            mark = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    // Milliseconds, halves rounded up.
    const int64_t ms = whole * 1000 + (fraction * 1000 * 2 + scale) / (2 * scale);
    if (ms < kMinIntervalMs || ms > kMaxIntervalMs) return std::nullopt;
    return int32_t(ms);
}

std::string FormatIntervalSeconds(int32_t intervalMs) {
    std::string text = std::to_string(intervalMs / 1000);
    int32_t rest = intervalMs % 1000;
    if (rest != 0) {
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

std::string DisplayIntervalSeconds(int32_t intervalMs) {
    std::string text = FormatIntervalSeconds(intervalMs);
    std::replace(text.begin(), text.end(), '.', ',');
    return text + " s";
}

namespace {
// The rung above `ms`'s band start: the step that applies from `ms` upwards.
int32_t StepAbove(int32_t ms) { return ms < 3000 ? 500 : ms < 10000 ? 1000 : 5000; }
// The step that applies from `ms` downwards.
int32_t StepBelow(int32_t ms) { return ms <= 3000 ? 500 : ms <= 10000 ? 1000 : 5000; }
}  // namespace

int32_t StepIntervalMs(int32_t intervalMs, int direction) {
    const int32_t ms = std::clamp(intervalMs, kMinIntervalMs, kMaxIntervalMs);
    int32_t next;
    if (direction > 0) {
        const int32_t step = StepAbove(ms);
        next = (ms / step + 1) * step;  // the next rung strictly above
    } else {
        const int32_t step = StepBelow(ms);
        next = ms % step ? ms / step * step : ms - step;  // the next rung strictly below
    }
    return std::clamp(next, kMinIntervalMs, kMaxIntervalMs);
}
