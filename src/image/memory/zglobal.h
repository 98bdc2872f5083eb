// The program's side of global memory handles: allocate, lock, unlock, size, free.
#pragma once

#include <cstdint>

#include "global_mem.h"

// A new block of `bytes` bytes (at least 1), zero-filled with ZGMEM_ZEROINIT; none when refused.
ZHGLOBAL ZGlobalAlloc(uint32_t flags, uint64_t bytes);
// The block's address, counting one more lock; none for no handle or a freed one.
void* ZGlobalLock(ZHGLOBAL handle);
// Gives back one lock; true while locks remain.
bool ZGlobalUnlock(ZHGLOBAL handle);
// The block's size in bytes; 0 for no handle.
uint32_t ZGlobalSize(ZHGLOBAL handle);
// Frees the block whatever its locks; none afterwards. Returns none on success.
ZHGLOBAL ZGlobalFree(ZHGLOBAL handle);
// True for a handle allocated by ZGlobalAlloc and not yet freed.
bool ZGlobalIsValid(ZHGLOBAL handle);
