// One step of a transition, and the helpers around it: the leave effect as the enter
// effect played backwards, the random choice, and centring a picture in the view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "geometry.h"
#include "zism.h"

// Draws step `step` (1 to total) of an effect into the composition. A leave effect
// (entering false) is the enter effect at progress total - step, in the opposite
// direction. Type 1 replaces the composition by a new picture at every step, so callers
// read `composition` afresh after each call; types 2-10 fill it with the background
// colour (0x00BBGGRR) and draw the picture; any other type draws nothing.
void RunTransitionStep(std::unique_ptr<ZIsm>& composition, const ZIsm* picture, const ZIsm* next, int total,
                       int step, int type, int direction, const ZRect& pictureRect, const ZRect& viewRect,
                       uint32_t background, bool entering);

// Wipe and scroll directions swap with their opposites (8 stays); others are unchanged.
int OppositeDirection(int type, int direction);

// Calendar seconds plus milliseconds since the program started: what the random choice
// is taken from.
using EffectClock = std::function<int64_t()>;
int64_t SystemEffectClock();
// One of the 25 pairs of type (2-10) and direction, from r = clock() mod 25.
void PickRandomEffect(int& type, int& direction, const EffectClock& clock = SystemEffectClock);
void EffectFromRandom(int r, int& type, int& direction);

// A picture of width x height centred in the area, relative to the area's origin; a
// picture larger than the area starts at 0 and ends at the area's extent - 1.
ZRect CentreRect(int width, int height, const ZRect& area);

// Makes `destination` a picture of the size of `pictureRect` on the background colour,
// showing `picture` where it lies when centred in `viewRect`.
bool ComposeCentred(ZIsm& destination, const ZIsm& picture, const ZRect& pictureRect, const ZRect& viewRect,
                    uint32_t background);

// "Movimento": the composition becomes a new picture: the next picture, with the current
// one blended over it at progress `step` of `total`.
void RunMoveStep(std::unique_ptr<ZIsm>& composition, const ZIsm* current, const ZIsm* next, int total, int step,
                 const ZRect& pictureRect, const ZRect& viewRect, uint32_t background);
