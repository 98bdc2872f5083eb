// Effect types, directions and speeds, with the values the settings file stores.
#pragma once

#include <string>

enum EffectType {
    EffectNone = 0,
    EffectMove = 1,      // "Movimento": a cross-fade to the next picture, leave only
    EffectDissolve = 2,  // "Dissolvenza"
    EffectWipe = 3,      // "Tendina"
    EffectScroll = 4,    // "Scorrimento"
    EffectBlinds = 5,    // "Veneziana"
    EffectFill = 6,      // "Riempimento"
    EffectCross = 7,     // "Incrocio"
    EffectHLines = 8,    // "Linea orizzontale"
    EffectVLines = 9,    // "Linea verticale"
    EffectGrid = 10,     // "Rettangolo della griglia"
    EffectRandom = 11,   // resolved by PickRandomEffect before drawing
};

enum EffectDirection {
    DirUp = 0,
    DirUpRight = 1,
    DirRight = 2,
    DirDownRight = 3,
    DirDown = 4,
    DirDownLeft = 5,
    DirLeft = 6,
    DirUpLeft = 7,
    DirCentre = 8,  // wipe only
};

enum BlindsDirection { BlindsVertical = 0, BlindsHorizontal = 1 };

enum EffectSpeed { SpeedSlow = 0, SpeedMedium = 1, SpeedFast = 2 };

// Steps of every enter and leave effect: 50, 30 or 10.
int StepsForSpeed(int speed);
// The preview plays its effects with this many steps.
constexpr int kPreviewSteps = 250;

// How many direction codes an effect type offers (1 for the types without a direction).
int DirectionCount(int type);
// List labels from the string table.
const std::string& EffectLabel(int type);
const std::string& DirectionLabel(int type, int direction);
