/*
 * Checks memory blocks of three kinds: ZMem over a global handle, ZVirtualMem over pages that fill
 * on touch, and ZMemMapFile over a named shared-memory object. They share one way of working:
 * Alloc fills Data and Size, bounded accessors work against Size, and Free or DetachHandle empties
 * the block. A handle moves between blocks by detach and attach, and its owner changes with it.
 * Where accessors cannot show the result, the tests ask the system itself, through mincore, smaps,
 * fstat or a child process with its own small /dev/shm.
 */
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "region.h"
#include "zglobal.h"
#include "zmem.h"

namespace {

// Pins the range rules at both ends of a 100-byte block, where 99 is the last valid index.
TEST(ZMemTest, GlobalBlockZeroFilledAndGuarded) {
    ZMem block;
    ASSERT_NE(block.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 100), nullptr);
    EXPECT_EQ(block.Size, 100u);
    ASSERT_NE(block.Handle, nullptr);
    EXPECT_EQ(block.Handle->Address, block.Data);  // what a plug-in reads
    for (int i = 0; i < 100; ++i) EXPECT_EQ(block.GetByte(i), 0);

    // Setters report a refusal by returning 0. GetByte has no such signal: it returns 0 outside
    // the block too, so a caller cannot tell that from a stored zero.
    EXPECT_EQ(block.SetByte(99, 7), 1);
    EXPECT_EQ(block.SetByte(100, 7), 0);
    EXPECT_EQ(block.SetByte(-1, 7), 0);
    EXPECT_EQ(block.GetByte(100), 0);

    // Write and Read treat an overrun differently: Write stores the part that fits, Read moves all
    // or nothing. Writing ten bytes at 98 stores only 1 and 2, and the 2 replaces the 7 set at 99.
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(block.Write(100, 10, ten), 0);  // at Size: refused, nothing written
    EXPECT_EQ(block.Write(98, 10, ten), 1);   // cut to the two bytes that fit
    EXPECT_EQ(block.GetByte(98), 1);
    EXPECT_EQ(block.GetByte(99), 2);

    uint8_t out[10];
    EXPECT_EQ(block.Read(95, 10, out), 0);  // runs past the end: refused
    // Bytes 90 to 99 end exactly at Size, so this is the last start that works for ten bytes.
    // out[8] is byte 98, written as 1 above.
    EXPECT_EQ(block.Read(90, 10, out), 1);
    EXPECT_EQ(out[8], 1);
    // GetPointer follows Read's rule: 90 + 11 is 101, past Size, while 90 + 10 just reaches it.
    EXPECT_EQ(block.GetPointer(90, 11), nullptr);
    EXPECT_EQ(block.GetPointer(90, 10), block.Data + 90);
}

// A request for zero bytes counts as a failed Alloc and leaves the block empty. The accessors must
// then refuse by themselves, with Data null, instead of touching memory.
TEST(ZMemTest, EmptyAndZeroSizedBlocks) {
    ZMem block;
    EXPECT_EQ(block.Alloc(ZGMEM_MOVEABLE, 0), nullptr);
    EXPECT_EQ(block.Data, nullptr);
    EXPECT_EQ(block.Size, 0u);
    uint8_t byte = 0;
    EXPECT_EQ(block.Read(0, 1, &byte), 0);
    EXPECT_EQ(block.Write(0, 1, &byte), 0);
    EXPECT_FALSE(block.CommitPage(&byte));
}

// Ownership of a handle follows the calls: DetachHandle gives it to the caller, a successful
// AttachHandle gives it to the block, and a refused one leaves it with the caller.
TEST(ZMemTest, DetachAndAttachHandle) {
    ZMem a;
    ASSERT_TRUE(a.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 64));
    a.SetByte(5, 42);
    ZHGLOBAL h = a.DetachHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(a.Data, nullptr);
    a.Free();  // does nothing to the handle
    EXPECT_EQ(ZGlobalSize(h), 64u);

    ZMem b;
    ASSERT_TRUE(b.AttachHandle(h));
    // Attaching the handle the block already holds must succeed without freeing it first, or the
    // byte read next would be gone.
    EXPECT_TRUE(b.AttachHandle(h));  // its own handle
    EXPECT_EQ(b.GetByte(5), 42);
    EXPECT_FALSE(b.AttachHandle(nullptr));
    ZMem c;
    ASSERT_TRUE(c.Alloc(ZGMEM_MOVEABLE, 4));
    ZHGLOBAL other = ZGlobalAlloc(ZGMEM_MOVEABLE, 8);
    EXPECT_FALSE(c.AttachHandle(other));  // already holds a block
    // The refused handle still belongs to this test, so it has to be freed here.
    ZGlobalFree(other);
}

// A large reservation must cost address space only. The 64 MB are far more than the test touches,
// so committing it all at once would show in the page count.
TEST(ZMemTest, VirtualBlockCommitsOnTouch) {
    ZVirtualMem block;
    ASSERT_TRUE(block.Alloc(MEM_RESERVE, 64 << 20));
    EXPECT_EQ(block.GetByte(12345678), 0);  // never written: reads as zero
    EXPECT_TRUE(block.CommitPage(block.Data + 100));
    // Data + Size is the first address after the block, so it is refused although it directly
    // follows a valid one.
    EXPECT_FALSE(block.CommitPage(block.Data + block.Size));
    // Only touched pages are resident.
    block.SetByte(0, 1);
    // mincore wants one byte per page, hence the rounding up; the lowest bit of each byte tells
    // whether the page is resident.
    std::vector<unsigned char> resident((block.Size + PageSize() - 1) / PageSize());
    ASSERT_EQ(mincore(block.Data, block.Size, resident.data()), 0);
    size_t touched = 0;
    for (unsigned char r : resident) touched += r & 1;
    // The test itself touches two pages, the one with byte 12345678 and the first one. The limit
    // of 8 leaves some slack, yet is far below the 16384 pages of 4 KB that make up the block.
    EXPECT_LE(touched, 8u);
    EXPECT_EQ(RegionSize(block.Data), uint64_t(64 << 20));
    // From an address inside the block the region counts from the start of that address's page, so
    // the extra 5 bytes do not shorten the result.
    EXPECT_EQ(RegionSize(block.Data + PageSize() + 5), uint64_t(64 << 20) - PageSize());
}

// A virtual block has no handle of its own to give away, so detaching builds a global block of the
// same size and empties the source. With 5000 bytes, no multiple of a page, a size rounded up to
// pages would be noticed.
TEST(ZMemTest, VirtualBlockDetachCopiesIntoGlobalBlock) {
    ZVirtualMem block;
    ASSERT_TRUE(block.Alloc(MEM_COMMIT, 5000));
    block.SetByte(4999, 9);
    ZHGLOBAL h = block.DetachHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(block.Data, nullptr);
    EXPECT_EQ(ZGlobalSize(h), 5000u);
    EXPECT_EQ(static_cast<uint8_t*>(h->Address)[4999], 9);
    EXPECT_EQ(RegionSize(h->Address), 5000u);

    ZVirtualMem again;
    // From here h is no longer valid; the bytes live in the new block only.
    ASSERT_TRUE(again.AttachHandle(h));  // copies and frees the handle
    EXPECT_EQ(again.GetByte(4999), 9);
}

// A block without a name gets one from Alloc: "QZ_" and eight more characters. A block whose Name
// is set beforehand opens the object of that name if it exists.
TEST(ZMemTest, MappedBlocksOfOneNameShareAndLeaveNothing) {
    ZMemMapFile first;
    ASSERT_TRUE(first.Alloc(MEM_RESERVE, 10000));
    EXPECT_EQ(std::strlen(first.Name), 11u);
    EXPECT_EQ(std::strncmp(first.Name, "QZ_", 3), 0);
    first.SetByte(10, 77);

    ZMemMapFile second;
    std::strcpy(second.Name, first.Name);
    // The 50 bytes asked for do not matter, as the object already exists with 10000.
    ASSERT_TRUE(second.Alloc(MEM_COMMIT, 50));
    EXPECT_EQ(second.Size, 10000u);  // the existing object's size
    EXPECT_EQ(second.GetByte(10), 77);

    char path[64];
    // The object's file name also carries the process id, so the same Name in two processes means
    // two objects.
    std::snprintf(path, sizeof path, "/dev/shm/brisu-%d-%s", int(getpid()), first.Name);
    EXPECT_EQ(access(path, F_OK), 0);
    first.Free();
    second.Free();
    // Once both blocks are freed the file must be gone; a leftover would keep its memory in use
    // after the process ends.
    EXPECT_NE(access(path, F_OK), 0);
    EXPECT_EQ(first.Name[0], '\0');
}

// The flags the system lists for the mapping that starts at `start`.
std::string MappingFlags(const void* start) {
    // Each mapping in smaps opens with a line "start-end ..." in lower-case hex, followed by its
    // details. The dash in the prefix ensures that the whole start address is compared. The first
    // VmFlags line after the match belongs to that mapping, and a space is added so that its last
    // flag can also be searched for with a space on both sides.
    std::ifstream smaps("/proc/self/smaps");
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(start)));
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind(prefix, 0) == 0) inside = true;
        else if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
    }
    // Empty when no mapping starts exactly at this address, so callers must check for it before
    // they conclude that a flag is absent.
    return "";
}

TEST(ZMemTest, VirtualBlocksAreChargedWhenMade) {
    // Memory the system will not promise is refused by Alloc, not found missing later.
    for (uint32_t flags : {MEM_RESERVE, MEM_COMMIT, MEM_COMMIT | MEM_RESERVE}) {
        ZVirtualMem block;
        ASSERT_TRUE(block.Alloc(flags, 8 << 20));
        const std::string vmFlags = MappingFlags(block.Data);
        ASSERT_NE(vmFlags, "") << flags;
        // "nr" marks a mapping made without reserving memory for it. The spaces make the search
        // match a whole flag.
        EXPECT_EQ(vmFlags.find(" nr "), std::string::npos) << flags << ":" << vmFlags;
    }
}

TEST(ZMemTest, TwoLiveMappedBlocksNeverShareAnObject) {
    // Two blocks whose addresses agree in their low 32 bits.
    const size_t span = (size_t(1) << 32) + 2 * PageSize();
    // Address space for two objects exactly 4 GB apart, plus two pages so that the upper one has
    // room. MAP_NORESERVE keeps the huge range from being charged; only the pages used get memory.
    void* room = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(room, MAP_FAILED);
    // Placement new puts the objects at chosen addresses, so nothing destroys them automatically:
    // the destructors are called by hand, before munmap takes the memory away.
    auto* low = new (room) ZMemMapFile;
    auto* high = new (static_cast<uint8_t*>(room) + (size_t(1) << 32)) ZMemMapFile;
    ASSERT_TRUE(low->Alloc(MEM_COMMIT, 3000));
    ASSERT_TRUE(high->Alloc(MEM_COMMIT, 5000));
    // If names came from the low 32 bits of the address, both would be equal and the second Alloc
    // would open the first object. Its Size would then be 3000, and the write of 2 would replace
    // the 1 at byte 7.
    EXPECT_STRNE(low->Name, high->Name);
    EXPECT_EQ(low->Size, 3000u);
    EXPECT_EQ(high->Size, 5000u);
    low->SetByte(7, 1);
    high->SetByte(7, 2);
    EXPECT_EQ(low->GetByte(7), 1);
    low->~ZMemMapFile();
    high->~ZMemMapFile();
    munmap(room, span);
    // Each made block gets its own number.
    ZMemMapFile a, b;
    ASSERT_TRUE(a.Alloc(MEM_COMMIT, 10));
    ASSERT_TRUE(b.Alloc(MEM_COMMIT, 10));
    EXPECT_STRNE(a.Name, b.Name);
    ASSERT_EQ(std::strlen(a.Name), 11u);
    // The length check above is needed first, because strchr also finds the terminating zero of
    // the digit string.
    for (int i = 3; i < 11; ++i) EXPECT_TRUE(std::strchr("0123456789ABCDEF", a.Name[i])) << a.Name;
}

TEST(ZMemTest, MappedBlockReservesItsPagesWhenMade) {
    ZMemMapFile block;
    ASSERT_TRUE(block.Alloc(MEM_RESERVE, 1 << 20));
    struct stat info {};
    ASSERT_EQ(fstat(block.Mapping, &info), 0);
    // st_blocks counts units of 512 bytes, so 1 MB is at least 2048 of them. MEM_RESERVE does not
    // postpone the backing here, unlike for a virtual block.
    EXPECT_GE(int64_t(info.st_blocks) * 512, int64_t(1) << 20);  // backed before any touch
}

// Runs `body` in a child process that sees a shared-memory file system of `bytes`, its
// own. The child's exit status; 77 when the system lets us make no such file system.
int WithSmallSharedMemory(const char* size, bool (*body)()) {
    // unshare changes the calling process, so it is done in a child and the test process keeps its
    // own view of the mounts. The child leaves only through _exit, which skips the exit handlers
    // and buffered output it inherited.
    const pid_t child = fork();
    if (child == 0) {
        // Read before unshare: in a new user namespace without a mapping the ids would come back
        // as the overflow id.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        // Mounting needs privileges; an ordinary user gets them only inside a user namespace of
        // its own.
        if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        if (uid != 0) {
            auto put = [](const char* path, const std::string& text) {
                const int fd = open(path, O_WRONLY);
                const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0) close(fd);
                return ok;
            };
            // An unprivileged process must deny setgroups before it may write gid_map. The result
            // goes unchecked, since a failure that matters makes the gid_map write fail.
            put("/proc/self/setgroups", "deny");
            // Maps id 0 inside to the one real id outside: user 1000 writes "0 1000 1". The kernel
            // takes the map in a single write, which is why put does not loop.
            if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                _exit(77);
        }
        // Private first, so nothing of this reaches the system's own mounts.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        // The mount hides the system's /dev/shm for this child only and disappears together with
        // its namespace.
        if (mount("none", "/dev/shm", "tmpfs", 0, size) != 0) _exit(77);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    // A child killed by a signal gives 128 plus the signal number, which keeps it apart from
    // body's 0 or 1 and from 77.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ZMemTest, MappedBlockTheSystemCannotBackIsAFailedAllocation) {
    // 1 MB of shared memory: a 4 MB block is refused when made; one of 768 KB is made and
    // every byte of it is usable; a second one of 768 KB is refused.
    const int status = WithSmallSharedMemory("size=1m", [] {
        ZMemMapFile tooLarge;
        // The refused block must also give back whatever it had reserved, or the 768 KB that
        // follow would not fit into the 1 MB.
        if (tooLarge.Alloc(MEM_RESERVE, 4 << 20)) return false;
        ZMemMapFile first;
        if (!first.Alloc(MEM_RESERVE, 768 << 10)) return false;
        // Touches every page, since a missing one shows only on access, as a signal that ends the
        // child.
        std::memset(first.Data, 0xA5, first.Size);
        ZMemMapFile second;
        return second.Alloc(MEM_COMMIT, 768 << 10) == nullptr && first.GetByte((768 << 10) - 1) == 0xA5;
    });
    if (status == 77) GTEST_SKIP() << "no private shared-memory file system here";
    EXPECT_EQ(status, 0) << "128 + 7 is a bus error: a page the file system could not supply";
}

// Compares strided copies with single-byte access for packed, spread and backward strides. Seven
// is odd, so the pattern i * 7 repeats only after 256 bytes and a wrong offset shows.
TEST(ZMemTest, StridedCopiesMatchBytewiseCopies) {
    ZMem block;
    ASSERT_TRUE(block.Alloc(ZGMEM_MOVEABLE, 400));
    for (int i = 0; i < 400; ++i) block.SetByte(i, uint8_t(i * 7));
    for (int size : {1, 2, 3, 4, 5, 6}) {
        for (int64_t stride : {int64_t(size), int64_t(4 * size), -int64_t(8 * size)}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " stride " << stride);
            const int64_t count = 9;
            // Both starts keep nine elements inside 400 bytes. The longest backward walk, size 6
            // and stride -48, goes from 390 down to 6; the longest forward one ends at 10 + 8 * 24
            // + 6 = 208.
            const int64_t start = stride < 0 ? 390 : 10;
            std::vector<uint8_t> got(size_t(count * size)), expected(got.size());
            ASSERT_EQ(block.ReadStrided(start, count, size, stride, got.data()), 1);
            for (int64_t i = 0; i < count; ++i)
                for (int b = 0; b < size; ++b) expected[size_t(i * size + b)] = block.GetByte(start + i * stride + b);
            EXPECT_EQ(got, expected);

            ZMem copy;
            ASSERT_TRUE(copy.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 400));
            ASSERT_EQ(copy.WriteStrided(start, count, size, stride, got.data()), 1);
            for (int64_t i = 0; i < count; ++i)
                for (int b = 0; b < size; ++b) EXPECT_EQ(copy.GetByte(start + i * stride + b), block.GetByte(start + i * stride + b));
        }
    }
    uint8_t sink[8] = {};
    EXPECT_EQ(block.ReadStrided(0, 0, 3, 10, sink), 1);        // nothing to move
    // The elements start at 390 and 398, and the second would need bytes up to 401.
    EXPECT_EQ(block.ReadStrided(390, 2, 4, 8, sink), 0);       // second element past the end
    // The elements start at 10, 2 and -6; the last one makes the whole call fail.
    EXPECT_EQ(block.ReadStrided(10, 3, 2, -8, sink), 0);       // walks before the start
    EXPECT_EQ(block.WriteStrided(399, 1, 2, 2, sink), 0);
}

// The destination is cut as in Write, the source is checked as in Read. Only b's first four bytes
// fit at offset 12, so a's byte 15 is b's byte 3, which holds 4.
TEST(ZMemTest, CopyBlockBetweenBlocks) {
    ZMem a, b;
    ASSERT_TRUE(a.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 16));
    ASSERT_TRUE(b.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 16));
    for (int i = 0; i < 16; ++i) b.SetByte(i, uint8_t(i + 1));
    EXPECT_EQ(a.CopyBlock(b, 12, 0, 8), 1);  // cut to 4 bytes
    EXPECT_EQ(a.GetByte(15), 4);
    EXPECT_EQ(a.CopyBlock(b, 0, 12, 8), 0);  // source range runs past its end
}

TEST(ZMemTest, PageAndRegionSizes) {
    EXPECT_GE(PageSize(), 4096u);
    EXPECT_EQ(RegionSize(nullptr), 0u);
    int local = 0;
    // An address that belongs to no block, here one on the stack, has region size 0 and is no
    // error.
    EXPECT_EQ(RegionSize(&local), 0u);
}

}  // namespace
