/*
 * Hands out counted memory blocks behind handles: a handle points to a small record with the
 * block's address, size and lock count, and the other calls check its magic number before they use
 * it.
 */
#include "zglobal.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "region.h"

namespace {
constexpr uint32_t kLiveMagic = 0x5A474C42;  // "ZGLB"
}

ZHGLOBAL ZGlobalAlloc(uint32_t flags, uint64_t bytes) {
    // Size has 32 bits, so a larger request is refused, not cut short.
    if (bytes == 0 || bytes > UINT32_MAX) return nullptr;
    void* address = (flags & ZGMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!address) return nullptr;
    auto* block = new (std::nothrow) ZGlobalBlock{address, uint32_t(bytes), flags, 0, kLiveMagic};
    if (!block) {
        std::free(address);
        return nullptr;
    }
    RegisterRegion(address, bytes, RegionKind::Global);
    return block;
}

bool ZGlobalIsValid(ZHGLOBAL handle) { return handle && handle->Magic == kLiveMagic; }

void* ZGlobalLock(ZHGLOBAL handle) {
    if (!ZGlobalIsValid(handle)) return nullptr;
    ++handle->Locks;
    return handle->Address;
}

bool ZGlobalUnlock(ZHGLOBAL handle) {
    if (!ZGlobalIsValid(handle) || handle->Locks == 0) return false;
    // True while locks remain: after two locks the first unlock gives true, the second false.
    return --handle->Locks > 0;
}

uint32_t ZGlobalSize(ZHGLOBAL handle) { return ZGlobalIsValid(handle) ? handle->Size : 0; }

ZHGLOBAL ZGlobalFree(ZHGLOBAL handle) {
    // A refused handle comes back unchanged; null means success. The lock count is not consulted.
    if (!ZGlobalIsValid(handle)) return handle;
    UnregisterRegion(handle->Address);
    std::free(handle->Address);
    handle->Magic = 0;
    delete handle;
    return nullptr;
}
