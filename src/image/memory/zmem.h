// Memory blocks with guarded byte access: every picture's storage and nearly every
// temporary buffer of the picture code.
//
// ZMem is a global block reached through a handle and an address; ZVirtualMem an
// anonymous mapping whose pages cost memory only once touched; ZMemMapFile a named
// shared-memory object, the last fallback for a picture's storage.
//
// The guarded accessors check every offset against the block and return 0 for anything
// outside it, so a bad offset is a failed call and never a stray read or write.
#pragma once

#include <cstdint>

#include "global_mem.h"

// Page flags of the virtual blocks.
constexpr uint32_t MEM_COMMIT = 0x1000;
constexpr uint32_t MEM_RESERVE = 0x2000;

class ZMem {
public:
    ZMem() = default;
    virtual ~ZMem();
    ZMem(const ZMem&) = delete;
    ZMem& operator=(const ZMem&) = delete;

    // Expects an empty block. Returns Data, or none with the block left empty.
    virtual uint8_t* Alloc(uint32_t flags, uint64_t bytes);
    virtual void Free();
    // Address of [offset, offset + length) inside the block; none when it does not fit.
    virtual uint8_t* GetPointer(int64_t offset, int64_t length);
    // Makes the page holding an address inside the block usable; a global block cannot.
    virtual bool CommitPage(const void* address);
    virtual bool AttachHandle(ZHGLOBAL handle);
    virtual ZHGLOBAL DetachHandle();

    uint8_t GetByte(int64_t offset) const;
    int SetByte(int64_t offset, uint8_t value);
    int Read(int64_t offset, int64_t length, void* destination) const;
    int Write(int64_t offset, int64_t length, const void* source);
    // Gathers `count` elements of `elementSize` bytes from offset, offset + stride, ...
    int ReadStrided(int64_t offset, int64_t count, int elementSize, int64_t stride, void* destination) const;
    // Scatters consecutive source elements to offset, offset + stride, ...
    int WriteStrided(int64_t offset, int64_t count, int elementSize, int64_t stride, const void* source);
    int CopyBlock(ZMem& source, int64_t destinationOffset, int64_t sourceOffset, int64_t length);

    ZHGLOBAL Handle = nullptr;
    uint8_t* Data = nullptr;
    uint32_t Size = 0;

protected:
    bool Contains(int64_t offset, int64_t length) const;
    bool StridedRange(int64_t offset, int64_t count, int elementSize, int64_t stride) const;
};

class ZVirtualMem : public ZMem {
public:
    ~ZVirtualMem() override;
    uint8_t* Alloc(uint32_t flags, uint64_t bytes) override;
    void Free() override;
    uint8_t* GetPointer(int64_t offset, int64_t length) override;
    bool CommitPage(const void* address) override;
    bool AttachHandle(ZHGLOBAL handle) override;
    ZHGLOBAL DetachHandle() override;

protected:
    uint64_t MappedBytes = 0;  // page-rounded length of the mapping
};

class ZMemMapFile : public ZVirtualMem {
public:
    ZMemMapFile();
    ~ZMemMapFile() override;
    uint8_t* Alloc(uint32_t flags, uint64_t bytes) override;
    void Free() override;

    char Name[16] = {};
    int Mapping = -1;  // descriptor of the shared-memory object

private:
    void ObjectPath(char (&path)[64]) const;
    const uint32_t Number;  // unique to this block within the process; names its object
};
