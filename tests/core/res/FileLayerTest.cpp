/*
 * Checks the reading layer under the packs: AsyncFile for plain files, CompressFile for compressed
 * ones, and AFILE, which takes its data from the pack being read or from disk. makeReader lets the
 * same test run over both readers, and readAll drains a reader until it returns 0. The rate test
 * swaps the system clock for FakeClock, so its time limits are measured on simulated sleeps and do
 * not depend on the machine.
 */
#include "core/base/Errors.h"
#include "core/res/CompressFile.h"
#include "core/res/FileLayer.h"
#include "core/res/PackFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Formats::Bytes;

// Time advances only by sleeping.
class FakeClock : public ReadClock {
public:
    TimePoint now() override { return now_; }
    // Returns at once: now_ moves by exactly the requested time, so reads cost nothing and the
    // waits add up.
    void sleepFor(std::chrono::milliseconds duration) override { now_ += duration; }
    double secondsSince(TimePoint start) const {
        return std::chrono::duration<double>(now_ - start).count();
    }

private:
    TimePoint now_{};
};

Bytes readAll(AsyncFile& reader) {
    // Larger than a 65536-byte block, so one read has to run on from a block into the next.
    Bytes all, chunk(70000);
    while (uint32_t got = reader.read(chunk.data(), uint32_t(chunk.size())))
        all.insert(all.end(), chunk.begin(), chunk.begin() + got);
    return all;
}

std::unique_ptr<AsyncFile> makeReader(bool compressed, ReadClock& clock) {
    if (compressed) return std::make_unique<CompressFile>(clock);
    return std::make_unique<AsyncFile>(clock);
}

TEST(FileLayerTest, FilesOpenedWhileAPackIsReadComeFromThePack) {
    PackFolder folder;
    Formats::PackWriter writer;
    writer.addEntry({}, {Bytes{1, 2, 3}, Bytes{4, 5, 6, 7}});
    folder.writePack("files", writer);

    AFILE pack;
    ASSERT_TRUE(openFile(pack, "PC\\files.pak", modeRead | modeAsync));
    uint8_t headerCount[4];
    ASSERT_EQ(pack.read(headerCount, 4), 4u);  // the empty header

    AFILE inMemory;
    ASSERT_TRUE(openFile(inMemory, "ignored", modeRead | modeInMemory));
    // 4 bytes of empty header, 4 of count and 3 of data: an in-memory file is taken whole at open.
    EXPECT_EQ(pack.position, 11);
    uint8_t bytes[8] = {};
    EXPECT_EQ(inMemory.read(bytes, 8), 3u) << "memory reads stop at the size";
    EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{1, 2, 3}));

    AFILE window;
    ASSERT_TRUE(openFile(window, "ignored", modeRead));
    EXPECT_EQ(window.size, 4);
    EXPECT_EQ(pack.position, 15) << "only the count is taken at open";
    EXPECT_EQ(window.read(bytes, 2), 2u);
    EXPECT_EQ(window.position, 2);
    EXPECT_EQ(pack.position, 17);
    // Asks for 6 with 2 left: the window stops at its own end, and the pack moves from 17 to 19,
    // its full size.
    EXPECT_EQ(window.read(bytes + 2, 6), 2u);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{4, 5, 6, 7}));
    EXPECT_EQ(loadedBytes(), 19.0f);
    EXPECT_EQ(loadFraction(), 1.0f);

    pack.close();
    AFILE disk;
    EXPECT_FALSE(openFile(disk, "ignored", modeRead)) << "the pack is over: files come from disk";
}

TEST(FileLayerTest, CompressedPackDeliversItsBlocksExactly) {
    PackFolder folder;
    const Bytes content = countingBytes(65536 + 65536 + 100);
    TempFolder::writeFile(folder.packPath("blocks"), Formats::compressPack(content));

    CompressFile reader;
    reader.setRate(1000.0f);
    ASSERT_TRUE(reader.open("PC\\blocks.pak"));
    EXPECT_EQ(reader.size(), 131172u);
    EXPECT_EQ(readAll(reader), content);
    uint8_t more;
    EXPECT_EQ(reader.read(&more, 1), 0u);
}

TEST(FileLayerTest, ReadsOfAnySizeDeliverThePackInOrder) {
    PackFolder folder;
    const Bytes content = countingBytes(3 * AsyncFile::chunkSize + 100);
    TempFolder::writeFile(folder.path("plain.bin"), content);
    TempFolder::writeFile(folder.path("packed.bin"), Formats::compressPack(content));
    // Reads that start inside a chunk, end inside one, take whole chunks, and run past the end.
    const uint32_t sizes[] = {1, 4095, 4096, 4097, 3, 8192, 70000};
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        auto reader = makeReader(compressed, ReadClock::system());
        reader->setRate(1000.0f);
        ASSERT_TRUE(reader->open(compressed ? "packed.bin" : "plain.bin"));
        Bytes all;
        for (uint32_t size : sizes) {
            Bytes piece(size);
            // Cut to the count returned, or the unread tail of zeros would be compared as content.
            piece.resize(reader->read(piece.data(), size));
            all.insert(all.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(all, content);
        uint8_t more;
        EXPECT_EQ(reader->read(&more, 1), 0u);
    }
}

TEST(FileLayerTest, BrokenCompressedPacksThrow) {
    PackFolder folder;
    Bytes packed = Formats::compressPack(countingBytes(100000));
    Bytes corrupt = packed;
    // Byte 22 lies in the first block, which starts at byte 8, so the size header stays intact and
    // open succeeds; the damage shows when the block is read.
    corrupt[8 + 4 + 10] ^= 0xff;
    Bytes truncated(packed.begin(), packed.end() - 7);
    for (const Bytes& file : {corrupt, truncated}) {
        TempFolder::writeFile(folder.packPath("broken"), file);
        CompressFile reader;
        reader.setRate(1000.0f);
        ASSERT_TRUE(reader.open("PC\\broken.pak"));
        EXPECT_THROW(readAll(reader), Base::Errors::Simple);
    }
}

TEST(FileLayerTest, PackReadersKeepToTheirRate) {
    PackFolder folder;
    const Bytes content = countingBytes(1 << 20);
    TempFolder::writeFile(folder.path("plain.bin"), content);
    TempFolder::writeFile(folder.path("packed.bin"), Formats::compressPack(content));

    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const std::string name = compressed ? "packed.bin" : "plain.bin";
        // Declared before the readers, which are given it by reference, so it outlives them.
        FakeClock clock;
        auto slow = makeReader(compressed, clock);
        slow->setRate(0.5f);
        auto start = clock.now();
        ASSERT_TRUE(slow->open(name));
        EXPECT_EQ(readAll(*slow), content);
        // 1 MiB at 0.5 takes 2 seconds. The compressed file is far smaller on disk yet has the
        // same limits, so the rate counts unpacked bytes.
        EXPECT_GE(clock.secondsSince(start), 2.0);
        EXPECT_LT(clock.secondsSince(start), 2.011);

        auto fast = makeReader(compressed, clock);
        fast->setRate(1000.0f);
        start = clock.now();
        ASSERT_TRUE(fast->open(name));
        EXPECT_EQ(readAll(*fast), content);
        EXPECT_LT(clock.secondsSince(start), 0.02);
    }
}

}  // namespace
