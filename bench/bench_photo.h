// The benchmarks' photograph: a 6000 x 4000 JPEG at quality 90, smooth shapes with some
// noise, written once per run and removed when the run ends; BRISU_BENCH_PHOTO names a
// real photograph to use instead.
#pragma once

#include <string>

const std::string& PhotoPath();
