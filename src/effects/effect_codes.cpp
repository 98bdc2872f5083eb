/*
 * Maps stored effect, direction and speed codes to step counts, direction counts and string table
 * labels.
 */
#include "effect_codes.h"

#include "string_table.h"

int StepsForSpeed(int speed) {
    switch (speed) {
        case SpeedSlow: return 50;
        case SpeedFast: return 10;
        default: return 30;
    }
}

int DirectionCount(int type) {
    switch (type) {
        case EffectWipe: return 9;
        case EffectScroll: return 8;
        case EffectBlinds: return 2;
        default: return 1;
    }
}

const std::string& EffectLabel(int type) { return LoadString(200 + type); }

const std::string& DirectionLabel(int type, int direction) {
    if (type == EffectBlinds) return LoadString(direction == BlindsVertical ? 401 : 402);
    // A wipe in direction 8 gets string 309; a scroll has 8 directions, so 8 there falls through
    // to string 200, EffectNone's label.
    if ((type == EffectWipe || type == EffectScroll) && direction >= 0 && direction < DirectionCount(type))
        return LoadString(301 + direction);
    return LoadString(200);
}
