/*
 * Keeps a process-wide ordered map from each block's start address to its length and kind, with
 * one mutex around every access. The allocators enter a block once its memory exists and remove it
 * before that memory is released.
 */
#include "region.h"

#include <unistd.h>

#include <map>
#include <mutex>

namespace {
struct Region {
    uint64_t Bytes;
    RegionKind Kind;
};

std::mutex& RegionLock() {
    static std::mutex lock;
    return lock;
}

std::map<uintptr_t, Region>& Regions() {
    static std::map<uintptr_t, Region> regions;
    return regions;
}
}  // namespace

uint32_t PageSize() {
    static const uint32_t size = [] {
        long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? uint32_t(page) : 4096u;
    }();
    return size;
}

void RegisterRegion(const void* start, uint64_t bytes, RegionKind kind) {
    std::lock_guard guard(RegionLock());
    Regions()[reinterpret_cast<uintptr_t>(start)] = Region{bytes, kind};
}

void UnregisterRegion(const void* start) {
    std::lock_guard guard(RegionLock());
    Regions().erase(reinterpret_cast<uintptr_t>(start));
}

uint64_t RegionSize(const void* address) {
    if (!address) return 0;
    const auto a = reinterpret_cast<uintptr_t>(address);
    std::lock_guard guard(RegionLock());
    auto& regions = Regions();
    // Blocks don't overlap, so only the last one starting at or below the address can hold it;
    // upper_bound gives its successor.
    auto it = regions.upper_bound(a);
    if (it == regions.begin()) return 0;
    --it;
    const uintptr_t start = it->first;
    const Region& region = it->second;
    if (a >= start + region.Bytes) return 0;
    if (region.Kind == RegionKind::Global) return region.Bytes;
    const uint64_t page = PageSize();
    // With 4096-byte pages, an address 5000 bytes into a 10000-byte range gives 12288 - 4096 =
    // 8192.
    const uint64_t end = start + (region.Bytes + page - 1) / page * page;
    return end - (a / page * page);
}
