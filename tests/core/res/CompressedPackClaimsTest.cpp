/*
 * Loads packs whose sizes or counts promise more data than they hold, and checks that each is
 * refused with a message that names the place. Each case is written over the same "claims" pack in
 * a temporary game folder and loaded through one ResourceMgr. The cache must be empty after each
 * failure, so a refused pack leaves nothing for the next case.
 */
#include "core/base/Errors.h"
#include "core/res/HostFile.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"

#include <gtest/gtest.h>

namespace {

using Base::intValue;
using Base::stringValue;
using Formats::Bytes;

// 15 below 0x7fffffff, the size that claimingTwoGigabytes writes, so the count alone does not
// exceed the claimed size.
constexpr uint32_t bigCount = 0x7ffffff0;

Bytes littleEndian(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The compressed form of the content, with a size header that claims 2 GB.
Bytes claimingTwoGigabytes(const Bytes& content, uint32_t blockSize = 65536) {
    Bytes packed = Formats::compressPack(content, blockSize);
    // Eight little-endian bytes holding 0x7fffffff, one byte under 2 GB; they replace the true
    // size and leave the blocks as they were.
    const Bytes claim = {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0};
    std::copy(claim.begin(), claim.end(), packed.begin());
    return packed;
}

// A compressed pack's size header, and the counts inside its blocks, are claims that its blocks
// may not bear out: nothing is allocated for more than what actually arrives.
TEST(CompressedPackClaimsTest, CountsAndBlocksBeyondWhatThePackHoldsAreRefused) {
    PackFolder folder;
    ResourceMgr manager(1000.0f);

    Bytes headerCount = littleEndian(bigCount);
    // One type byte follows the count, so the data ends right where the first value should be.
    headerCount.push_back(Base::Variant::Int);
    Formats::PackWriter oneFile;
    oneFile.addFile("a", Bytes{1, 2, 3}, modeRead | modeInMemory);
    Bytes fileCount = oneFile.content();
    fileCount.resize(fileCount.size() - 7);  // the file's count and bytes go
    // 2147483632 - 65536 = 2147418096, the number that the expected message quotes; a single byte
    // of data follows it.
    const Bytes countAndBytes = littleEndian(bigCount - 0x10000);
    fileCount.insert(fileCount.end(), countAndBytes.begin(), countAndBytes.end());
    fileCount.push_back(9);

    struct Case {
        const char* what;
        Bytes file;
        const char* expected;
    } cases[] = {
        {"a header count past the content", claimingTwoGigabytes(headerCount),
         "Pack \"PC\\claims.pak\", entry 1: Unexpected end of data"},
        {"a file count past the content", claimingTwoGigabytes(fileCount),
         "entry 1 \"a\": The pack ends inside a file of 2147418096 bytes"},
        {"a block that inflates past its size", Formats::compressPack(Bytes(70000, 5), 70000),
         "The zlib data of the block at byte 8 inflates past 65536 bytes"},
        {"a size past 2 GB", {0, 0, 0, 0x80, 0, 0, 0, 0},
         "claims.pak\": The pack holds 2147483648 bytes, more than the 2 GB a pack may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder::writeFile(folder.packPath("claims"), c.file);
        try {
            manager.loadPack("claims", true);
            ADD_FAILURE() << "no error";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find(c.expected), std::string::npos) << error.message();
        }
        EXPECT_EQ(manager.cacheSize(), 0u);
    }
}

}  // namespace
