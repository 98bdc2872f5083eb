#include <sys/mman.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "region.h"
#include "zglobal.h"
#include "zmem.h"

namespace {

TEST(ZMemTest, GlobalBlockZeroFilledAndGuarded) {
    ZMem block;
    ASSERT_NE(block.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 100), nullptr);
    EXPECT_EQ(block.Size, 100u);
    ASSERT_NE(block.Handle, nullptr);
    EXPECT_EQ(block.Handle->Address, block.Data);  // what a plug-in reads
    for (int i = 0; i < 100; ++i) EXPECT_EQ(block.GetByte(i), 0);

    EXPECT_EQ(block.SetByte(99, 7), 1);
    EXPECT_EQ(block.SetByte(100, 7), 0);
    EXPECT_EQ(block.SetByte(-1, 7), 0);
    EXPECT_EQ(block.GetByte(100), 0);

    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(block.Write(100, 10, ten), 0);  // at Size: refused, nothing written
    EXPECT_EQ(block.Write(98, 10, ten), 1);   // cut to the two bytes that fit
    EXPECT_EQ(block.GetByte(98), 1);
    EXPECT_EQ(block.GetByte(99), 2);

    uint8_t out[10];
    EXPECT_EQ(block.Read(95, 10, out), 0);  // runs past the end: refused
    EXPECT_EQ(block.Read(90, 10, out), 1);
    EXPECT_EQ(out[8], 1);
    EXPECT_EQ(block.GetPointer(90, 11), nullptr);
    EXPECT_EQ(block.GetPointer(90, 10), block.Data + 90);
}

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
    EXPECT_TRUE(b.AttachHandle(h));  // its own handle
    EXPECT_EQ(b.GetByte(5), 42);
    EXPECT_FALSE(b.AttachHandle(nullptr));
    ZMem c;
    ASSERT_TRUE(c.Alloc(ZGMEM_MOVEABLE, 4));
    ZHGLOBAL other = ZGlobalAlloc(ZGMEM_MOVEABLE, 8);
    EXPECT_FALSE(c.AttachHandle(other));  // already holds a block
    ZGlobalFree(other);
}

TEST(ZMemTest, VirtualBlockCommitsOnTouch) {
    ZVirtualMem block;
    ASSERT_TRUE(block.Alloc(MEM_RESERVE, 64 << 20));
    EXPECT_EQ(block.GetByte(12345678), 0);  // never written: reads as zero
    EXPECT_TRUE(block.CommitPage(block.Data + 100));
    EXPECT_FALSE(block.CommitPage(block.Data + block.Size));
    // Only touched pages are resident.
    block.SetByte(0, 1);
    std::vector<unsigned char> resident((block.Size + PageSize() - 1) / PageSize());
    ASSERT_EQ(mincore(block.Data, block.Size, resident.data()), 0);
    size_t touched = 0;
    for (unsigned char r : resident) touched += r & 1;
    EXPECT_LE(touched, 8u);
    EXPECT_EQ(RegionSize(block.Data), uint64_t(64 << 20));
    EXPECT_EQ(RegionSize(block.Data + PageSize() + 5), uint64_t(64 << 20) - PageSize());
}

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
    ASSERT_TRUE(again.AttachHandle(h));  // copies and frees the handle
    EXPECT_EQ(again.GetByte(4999), 9);
}

TEST(ZMemTest, MappedBlocksOfOneNameShareAndLeaveNothing) {
    ZMemMapFile first;
    ASSERT_TRUE(first.Alloc(MEM_RESERVE, 10000));
    EXPECT_EQ(std::strlen(first.Name), 11u);
    EXPECT_EQ(std::strncmp(first.Name, "QZ_", 3), 0);
    first.SetByte(10, 77);

    ZMemMapFile second;
    std::strcpy(second.Name, first.Name);
    ASSERT_TRUE(second.Alloc(MEM_COMMIT, 50));
    EXPECT_EQ(second.Size, 10000u);  // the existing object's size
    EXPECT_EQ(second.GetByte(10), 77);

    char path[64];
    std::snprintf(path, sizeof path, "/dev/shm/brisu-%d-%s", int(getpid()), first.Name);
    EXPECT_EQ(access(path, F_OK), 0);
    first.Free();
    second.Free();
    EXPECT_NE(access(path, F_OK), 0);
    EXPECT_EQ(first.Name[0], '\0');
}

TEST(ZMemTest, StridedCopiesMatchBytewiseCopies) {
    ZMem block;
    ASSERT_TRUE(block.Alloc(ZGMEM_MOVEABLE, 400));
    for (int i = 0; i < 400; ++i) block.SetByte(i, uint8_t(i * 7));
    for (int size : {1, 2, 3, 4, 5, 6}) {
        for (int64_t stride : {int64_t(size), int64_t(4 * size), -int64_t(8 * size)}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " stride " << stride);
            const int64_t count = 9;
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
    EXPECT_EQ(block.ReadStrided(390, 2, 4, 8, sink), 0);       // second element past the end
    EXPECT_EQ(block.ReadStrided(10, 3, 2, -8, sink), 0);       // walks before the start
    EXPECT_EQ(block.WriteStrided(399, 1, 2, 2, sink), 0);
}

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
    EXPECT_EQ(RegionSize(&local), 0u);
}

}  // namespace
