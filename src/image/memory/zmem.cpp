/*
 * Holds one global handle, locked for as long as the object owns it, and gives guarded access to
 * its bytes. Alloc and AttachHandle set Handle, Data and Size together, and Free and DetachHandle
 * clear them together. The accessors test their range against Data and Size alone, so the virtual
 * blocks, which leave Handle null, share them unchanged.
 */
#include "zmem.h"

#include <cstring>

#include "zglobal.h"

// Virtual blocks have unmapped their memory in their own destructors by now, and their null Handle
// makes this do nothing.
ZMem::~ZMem() {
    if (Handle) {
        ZGlobalUnlock(Handle);
        ZGlobalFree(Handle);
    }
}

uint8_t* ZMem::Alloc(uint32_t flags, uint64_t bytes) {
    ZHGLOBAL handle = ZGlobalAlloc(flags, bytes);
    if (!handle) return nullptr;
    auto* address = static_cast<uint8_t*>(ZGlobalLock(handle));
    if (!address) {
        ZGlobalFree(handle);
        return nullptr;
    }
    // The fields change only after both the allocation and the lock succeeded.
    Handle = handle;
    Data = address;
    Size = uint32_t(bytes);
    return Data;
}

void ZMem::Free() {
    if (Handle) {
        ZGlobalUnlock(Handle);
        ZGlobalFree(Handle);
    }
    Handle = nullptr;
    Data = nullptr;
    Size = 0;
}

bool ZMem::Contains(int64_t offset, int64_t length) const {
    // The length is compared with the room left after the offset, because offset + length could
    // overflow. An empty range exactly at the end of the block passes.
    return Data && offset >= 0 && length >= 0 && offset <= int64_t(Size) && length <= int64_t(Size) - offset;
}

uint8_t* ZMem::GetPointer(int64_t offset, int64_t length) {
    return Contains(offset, length) ? Data + offset : nullptr;
}

bool ZMem::CommitPage(const void*) { return false; }

bool ZMem::AttachHandle(ZHGLOBAL handle) {
    // The handle already held is accepted without a second lock, so the single unlock in Free or
    // DetachHandle still balances.
    if (handle && handle == Handle) return true;
    if (!handle || Data) return false;
    auto* address = static_cast<uint8_t*>(ZGlobalLock(handle));
    if (!address) return false;
    // From here the block owns the handle and will free it; after a refusal it stays with the
    // caller.
    Handle = handle;
    Data = address;
    Size = ZGlobalSize(handle);
    return true;
}

ZHGLOBAL ZMem::DetachHandle() {
    ZHGLOBAL handle = Handle;
    // Gives back the lock taken by Alloc or AttachHandle. The memory stays allocated, and the
    // caller now has to free the handle.
    if (handle) ZGlobalUnlock(handle);
    Handle = nullptr;
    Data = nullptr;
    Size = 0;
    return handle;
}

uint8_t ZMem::GetByte(int64_t offset) const { return Contains(offset, 1) ? Data[offset] : 0; }

int ZMem::SetByte(int64_t offset, uint8_t value) {
    if (!Contains(offset, 1)) return 0;
    Data[offset] = value;
    return 1;
}

int ZMem::Read(int64_t offset, int64_t length, void* destination) const {
    if (!Contains(offset, length)) return 0;
    if (length > 0) std::memcpy(destination, Data + offset, size_t(length));
    return 1;
}

int ZMem::Write(int64_t offset, int64_t length, const void* source) {
    if (!Data || offset < 0 || offset >= int64_t(Size) || length < 0) return 0;
    // A write past the end is cut, where Read refuses: 10 bytes at offset 95 of a 100-byte block
    // store 5 and still return 1.
    if (length > int64_t(Size) - offset) length = int64_t(Size) - offset;
    // memmove, because CopyBlock may pass a source that overlaps the destination within the same
    // block.
    std::memmove(Data + offset, source, size_t(length));
    return 1;
}

bool ZMem::StridedRange(int64_t offset, int64_t count, int elementSize, int64_t stride) const {
    if (count < 0 || elementSize <= 0) return false;
    if (count == 0) return true;
    // The span of bytes touched, computed without overflow for any sign of the stride.
    if (count > (int64_t(1) << 32) || stride > (int64_t(1) << 32) || stride < -(int64_t(1) << 32)) return false;
    const int64_t last = offset + (count - 1) * stride;
    // A negative stride walks downwards, so the last element is the lowest. Offset 90, count 4,
    // stride -20 and 3-byte elements end at 30, and the range checked is 63 bytes from 30.
    const int64_t low = stride < 0 ? last : offset;
    const int64_t high = stride < 0 ? offset : last;
    return Contains(low, high - low + elementSize);
}

namespace {
// Elements may lie at any address, so each goes through a local by memcpy instead of a typed
// pointer, which would need alignment.
template <typename T>
void Gather(const uint8_t* from, int64_t count, int64_t stride, uint8_t* to) {
    for (int64_t i = 0; i < count; ++i, from += stride, to += sizeof(T)) {
        T value;
        std::memcpy(&value, from, sizeof(T));
        std::memcpy(to, &value, sizeof(T));
    }
}

template <typename T>
void Scatter(const uint8_t* from, int64_t count, int64_t stride, uint8_t* to) {
    for (int64_t i = 0; i < count; ++i, from += sizeof(T), to += stride) {
        T value;
        std::memcpy(&value, from, sizeof(T));
        std::memcpy(to, &value, sizeof(T));
    }
}

// An array of bytes has no padding, so sizeof is exactly 3 and the packed side advances correctly.
struct Triple {
    uint8_t Bytes[3];
};
}  // namespace

int ZMem::ReadStrided(int64_t offset, int64_t count, int elementSize, int64_t stride, void* destination) const {
    if (!StridedRange(offset, count, elementSize, stride)) return 0;
    const uint8_t* from = Data + offset;
    auto* to = static_cast<uint8_t*>(destination);
    switch (elementSize) {
        case 1: Gather<uint8_t>(from, count, stride, to); break;
        case 2: Gather<uint16_t>(from, count, stride, to); break;
        case 3: Gather<Triple>(from, count, stride, to); break;
        case 4: Gather<uint32_t>(from, count, stride, to); break;
        default:
            for (int64_t i = 0; i < count; ++i, from += stride, to += elementSize) std::memcpy(to, from, elementSize);
    }
    return 1;
}

int ZMem::WriteStrided(int64_t offset, int64_t count, int elementSize, int64_t stride, const void* source) {
    // The whole span is checked before the first element is stored, so a refused call leaves the
    // block untouched.
    if (!StridedRange(offset, count, elementSize, stride)) return 0;
    const auto* from = static_cast<const uint8_t*>(source);
    uint8_t* to = Data + offset;
    switch (elementSize) {
        case 1: Scatter<uint8_t>(from, count, stride, to); break;
        case 2: Scatter<uint16_t>(from, count, stride, to); break;
        case 3: Scatter<Triple>(from, count, stride, to); break;
        case 4: Scatter<uint32_t>(from, count, stride, to); break;
        default:
            for (int64_t i = 0; i < count; ++i, from += elementSize, to += stride) std::memcpy(to, from, elementSize);
    }
    return 1;
}

int ZMem::CopyBlock(ZMem& source, int64_t destinationOffset, int64_t sourceOffset, int64_t length) {
    // The source range is cut like the destination's, so both stay inside their blocks.
    if (destinationOffset >= 0 && destinationOffset < int64_t(Size) && length > int64_t(Size) - destinationOffset)
        length = int64_t(Size) - destinationOffset;
    // After the cut, the source needs only the bytes that will be stored: 50 bytes for offset 80
    // of a 100-byte block become 20. A source shorter than that fails the copy.
    const uint8_t* from = source.GetPointer(sourceOffset, length);
    if (!from) return 0;
    return Write(destinationOffset, length, from);
}
