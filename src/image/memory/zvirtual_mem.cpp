// Virtual blocks. Linux gives anonymous pages on first touch, zero-filled, so a
// reserve-only block is a plain read-write mapping: only the pages touched cost memory,
// and committing a page is already done by the kernel. The whole range is charged to the
// system's commit limit when the block is made (no MAP_NORESERVE): where the system keeps
// that limit strictly, memory it cannot supply is a failed Alloc rather than a process
// killed at some later touch.
#include <sys/mman.h>

#include <cstring>

#include "region.h"
#include "zglobal.h"
#include "zmem.h"

ZVirtualMem::~ZVirtualMem() { ZVirtualMem::Free(); }

uint8_t* ZVirtualMem::Alloc(uint32_t flags, uint64_t bytes) {
    if (Data || bytes == 0 || bytes > UINT32_MAX) return nullptr;
    const uint64_t page = PageSize();
    const uint64_t mapped = (bytes + page - 1) / page * page;
    const bool commit = (flags & MEM_COMMIT) != 0;
    void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    // A reserved block pays only for the pages touched, also where huge pages are the default.
    if (!commit) madvise(address, mapped, MADV_NOHUGEPAGE);
    Data = static_cast<uint8_t*>(address);
    Size = uint32_t(bytes);
    MappedBytes = mapped;
    RegisterRegion(Data, mapped, RegionKind::Virtual);
    return Data;
}

void ZVirtualMem::Free() {
    if (Data) {
        UnregisterRegion(Data);
        munmap(Data, MappedBytes);
    }
    Data = nullptr;
    Size = 0;
    MappedBytes = 0;
}

uint8_t* ZVirtualMem::GetPointer(int64_t offset, int64_t length) {
    // Pages of the range are given by the kernel as they are touched.
    return Contains(offset, length) ? Data + offset : nullptr;
}

bool ZVirtualMem::CommitPage(const void* address) {
    const auto* a = static_cast<const uint8_t*>(address);
    return Data && a >= Data && a < Data + Size;
}

bool ZVirtualMem::AttachHandle(ZHGLOBAL handle) {
    if (!handle || Data) return false;
    const uint32_t bytes = ZGlobalSize(handle);
    const void* from = ZGlobalLock(handle);
    bool copied = false;
    if (from && Alloc(MEM_COMMIT, bytes)) {
        std::memcpy(Data, from, bytes);
        copied = true;
    }
    if (from) ZGlobalUnlock(handle);
    ZGlobalFree(handle);
    return copied;
}

ZHGLOBAL ZVirtualMem::DetachHandle() {
    if (!Data) return nullptr;
    ZHGLOBAL handle = ZGlobalAlloc(ZGMEM_MOVEABLE, Size);
    void* to = ZGlobalLock(handle);
    if (!to) {
        ZGlobalFree(handle);
        return nullptr;
    }
    std::memcpy(to, Data, Size);
    ZGlobalUnlock(handle);
    Free();
    return handle;
}
