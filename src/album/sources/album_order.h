// The order of an album's slides besides the given one: by the date each photo was taken,
// or shuffled, a new order for each pass through the album.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "slide_item.h"

using Slides = std::vector<std::unique_ptr<SlideItem>>;

// A new random order of all the slides (uniform, from `random`). `notFirst`, when given
// and when there are two slides or more, does not come first: the last slide of a pass
// is never the first of the next.
void ShufflePass(Slides& slides, std::mt19937_64& random, const SlideItem* notFirst);

// When the photo at a path was taken ("YYYY-MM-DD HH:MM:SS" or shorter, as
// PhotoCaptions::TakenAt); empty when unknown. Called from several threads at once.
using TakenAtReader = std::function<std::string(const std::string& path)>;

// Oldest first; slides whose photo has no date follow, in the order they had; slides of
// the same date keep theirs too. The dates are read on `threads` threads; `done` (when
// given) counts the photos read so far, for a progress display.
void OrderByDate(Slides& slides, const TakenAtReader& takenAt, std::atomic<int>* done = nullptr, int threads = 0);
