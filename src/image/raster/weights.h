// Weight tables of the scaler, one set per axis that changes length. Shrinking works in
// units where a source pixel is n long and a destination pixel N long; growing weights
// add up to n.
#pragma once

#include <cstdint>
#include <vector>

struct ZWeights {
    std::vector<int32_t> Advance;  // non-zero where the walk moves on
    std::vector<int32_t> A;        // overlap (shrinking) or weight of the current pixel (growing)
    std::vector<int32_t> B;        // weight of the next pixel (growing only)

    // Room for 2 x max(N, n) entries, all zero.
    void Reset(int N, int n);

    // The same tables per destination pixel, for the row kernels: destination pixel j
    // starts at source pixel First[j]; shrinking, its weights are Run[Offset[j]] up to
    // Run[Offset[j + 1]] over consecutive source pixels; growing, A[j] and B[j] weigh
    // source pixels First[j] and First[j] + 1.
    std::vector<int32_t> First;
    std::vector<int32_t> Offset;
    std::vector<int32_t> Run;
    void Compile(int N, int n);
};

void ReduceWeights(int N, int n, int32_t* advance, int32_t* a);
void EnlargeWeights(int N, int n, int32_t* advance, int32_t* a, int32_t* b);
// Fills the tables for a source length N and a destination length n; equal lengths leave them alone.
void BuildWeights(int N, int n, ZWeights& weights);
