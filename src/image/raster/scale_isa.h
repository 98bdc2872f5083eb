// The instruction sets the scaler's row kernels may use: by default the best the
// processor has. A lower limit makes the scaler take the simpler kernels, so every
// kernel can be run against the plain arithmetic on one machine.
#pragma once

enum class ScaleIsa { Plain = 0, Sse41 = 1, Avx2 = 2 };

// The best level the processor offers.
ScaleIsa BestScaleIsa();
// The level in use: the lower of the limit and the best one.
ScaleIsa ScaleIsaInUse();
// Process-wide; BestScaleIsa() lifts the limit again.
void LimitScaleIsa(ScaleIsa limit);
