#include "zglobal.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <cstring>
#include <new>

#include "region.h"

namespace {
constexpr uint32_t kLiveMagic = 0x5A474C42;  // "ZGLB"
constexpr uint32_t kMappedFlag = 0x80000000u;  // the block is a mapping of its own
// Blocks too large for the allocator to recycle (it maps anything above 32 MiB afresh)
// get a mapping of our own that asks for huge pages: a new photo's memory then arrives in
// 2 MiB pages instead of thousands of 4 KiB faults. Smaller blocks, frames among them,
// stay with the allocator, which hands freed memory out again without new faults.
constexpr uint64_t kMappedFrom = 32u << 20;

// The last freed large mapping, kept for the next large block whose contents need not be
// zero: a photo is decoded into fresh memory at every slide change, and reusing the
// previous photo's memory saves touching every page of it again.
struct Kept {
    void* Address = nullptr;
    uint64_t Bytes = 0;
};
Kept kept;
std::mutex keptLock;

void* MapBlock(uint64_t bytes, bool zeroed, uint64_t* mapped) {
    if (!zeroed) {
        std::lock_guard guard(keptLock);
        if (kept.Address && kept.Bytes >= bytes && kept.Bytes <= 2 * bytes) {
            void* address = kept.Address;
            *mapped = kept.Bytes;
            kept = {};
            return address;
        }
    }
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    madvise(address, bytes, MADV_HUGEPAGE);
    *mapped = bytes;
    return address;
}

void UnmapBlock(void* address, uint64_t bytes) {
    std::lock_guard guard(keptLock);
    if (kept.Address) munmap(kept.Address, kept.Bytes);
    kept = {address, bytes};
}
}  // namespace

ZHGLOBAL ZGlobalAlloc(uint32_t flags, uint64_t bytes) {
    if (bytes == 0 || bytes > UINT32_MAX) return nullptr;
    // Mappings read as zero, as ZGMEM_ZEROINIT asks.
    const bool mapped = bytes >= kMappedFrom;
    uint64_t mappedBytes = 0;
    void* address = mapped ? MapBlock(bytes, flags & ZGMEM_ZEROINIT, &mappedBytes)
                           : (flags & ZGMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!address) return nullptr;
    flags = (flags & ~kMappedFlag) | (mapped ? kMappedFlag : 0);
    auto* block = new (std::nothrow) ZGlobalBlock{address, uint32_t(bytes), flags, 0, kLiveMagic, mappedBytes};
    if (!block) {
        if (mapped) UnmapBlock(address, mappedBytes);
        else std::free(address);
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
    return --handle->Locks > 0;
}

uint32_t ZGlobalSize(ZHGLOBAL handle) { return ZGlobalIsValid(handle) ? handle->Size : 0; }

ZHGLOBAL ZGlobalFree(ZHGLOBAL handle) {
    if (!ZGlobalIsValid(handle)) return handle;
    UnregisterRegion(handle->Address);
    if (handle->Flags & kMappedFlag) UnmapBlock(handle->Address, handle->MappedBytes);
    else std::free(handle->Address);
    handle->Magic = 0;
    delete handle;
    return nullptr;
}
