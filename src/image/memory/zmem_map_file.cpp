// Mapped blocks: a POSIX shared-memory object per block, readable by this user only.
//
// The block's Name is "QZ_%08X" from a number that each block object takes from a
// process-wide counter when it is made, so two live blocks never meet in one object. The
// object behind it is kept in a per-process namespace ("/brisu-PID-QZ_..."), so other
// processes never share our pictures; within one process a second block given the same
// name shares the first one's object and takes its size. Free removes the object.
//
// The object's pages are reserved when it is made: a file system that cannot hold them
// refuses the block then, instead of failing a later touch of the mapping (which the
// system reports as a signal, not as an error).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "file_closer.h"
#include "region.h"
#include "zmem.h"

namespace {
std::atomic<uint32_t> blocksMade{0};
}  // namespace

ZMemMapFile::ZMemMapFile() : Number(blocksMade.fetch_add(1, std::memory_order_relaxed)) {}

ZMemMapFile::~ZMemMapFile() { ZMemMapFile::Free(); }

void ZMemMapFile::ObjectPath(char (&path)[64]) const {
    std::snprintf(path, sizeof path, "/brisu-%d-%s", int(getpid()), Name);
}

uint8_t* ZMemMapFile::Alloc(uint32_t flags, uint64_t bytes) {
    (void)flags;  // shared-memory pages are given on first touch either way
    if (Data || bytes == 0 || bytes > UINT32_MAX) return nullptr;
    if (Name[0] == '\0')
        std::snprintf(Name, sizeof Name, "QZ_%08X", unsigned(Number));
    char path[64];
    ObjectPath(path);

    bool existed = false;
    UniqueFd fd(shm_open(path, O_RDWR | O_CREAT | O_EXCL, 0600));
    if (fd.Get() < 0 && errno == EEXIST) {
        existed = true;
        fd.Reset(shm_open(path, O_RDWR, 0600));
    }
    if (fd.Get() < 0) return nullptr;

    uint64_t length = bytes;
    if (existed) {
        struct stat info {};
        if (fstat(fd.Get(), &info) != 0 || info.st_size <= 0) return nullptr;
        length = uint64_t(info.st_size);
    } else if (ftruncate(fd.Get(), off_t(bytes)) != 0 || posix_fallocate(fd.Get(), 0, off_t(bytes)) != 0) {
        shm_unlink(path);
        return nullptr;
    }

    const uint64_t page = PageSize();
    const uint64_t mapped = (length + page - 1) / page * page;
    void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (address == MAP_FAILED) {
        if (!existed) shm_unlink(path);
        return nullptr;
    }
    Data = static_cast<uint8_t*>(address);
    MappedBytes = mapped;
    Mapping = fd.Release();
    RegisterRegion(Data, mapped, RegionKind::Virtual);
    // An object that already existed gives its own size. (Not the page-rounded view: the
    // bytes past the object's end are not backed and would fault on touch.)
    Size = uint32_t(std::min<uint64_t>(length, UINT32_MAX));
    return Data;
}

void ZMemMapFile::Free() {
    if (Data) {
        UnregisterRegion(Data);
        munmap(Data, MappedBytes);
    }
    if (Mapping >= 0) {
        close(Mapping);
        char path[64];
        ObjectPath(path);
        shm_unlink(path);
    }
    Mapping = -1;
    Name[0] = '\0';
    Data = nullptr;
    Size = 0;
    MappedBytes = 0;
}
