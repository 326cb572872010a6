/*
 * Writes one pack to disk in both forms and checks that the plain file equals the writer's content
 * and the packed file equals that content passed through compressPack.
 */
#include "core/res/HostFile.h"
#include "formats/PackWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(PackWriter, WritesItsContentPlainOrAsZlibBlocks) {
    Formats::PackWriter pack;
    // Four blocks of zlib.
    pack.addFile("data\\sevens.bin", Formats::Bytes(200000, 7), modeRead | modeInMemory);
    const TempFolder folder;
    pack.write(folder / "PC/plain.pak", false);
    pack.write(folder / "PC/packed.pak", true);
    EXPECT_EQ(TempFolder::readFile(folder / "PC/plain.pak"), pack.content());
    EXPECT_EQ(TempFolder::readFile(folder / "PC/packed.pak"),
              Formats::compressPack(pack.content()));
}
