/*
 * Checks how images travel from loose files and packs through the image cache, the resource
 * manager and the engine's image service. The tests write small ATX and TGA files into temporary
 * folders, load them by resource name without extension, and compare texels, texture bytes and the
 * number of cache entries. The cache and the service are reached through instance() and outlive a
 * single test, so cache sizes are compared with the size at the test's start, and images have to
 * be given back.
 */
#include "core/res/PackFolder.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "formats/AtxWriter.h"
#include "formats/PackWriter.h"
#include "formats/TgaWriter.h"
#include "render/ImageCache.h"
#include "render/ImageService.h"
#include "support/ResourceFolder.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using Base::intValue;
using Base::stringValue;

namespace {

// One frame with one level, every texel the same word. The default size makes a file of 32 header
// bytes and 2 x 2 x 4 = 16 texel bytes, which the thread test counts on.
Bytes atxFile(uint32_t word, int32_t width = 2, int32_t height = 2) {
    Bytes level;
    for (int32_t i = 0; i < width * height; ++i) appendValue(level, word);
    return Formats::encodeAtx({0, width, height, ImageFormat::a8r8g8b8, 1, 1}, {level});
}

// TGA stores blue, green, red, so this single texel is red. The ATX files use other colours, which
// lets a texel tell which file was read.
Bytes tgaFile() {
    Formats::TgaHeader header;
    header.width = 1;
    header.height = 1;
    header.bitsPerPixel = 24;
    return Formats::encodeTga(header, {0, 0, 255});
}

}  // namespace

TEST(ImageCacheTest, LoadsTakeTheAtxFileThenTheTgaFileAndMakeANewImageEachTime) {
    ResourceFolder folder;
    TempFolder::writeFile(folder / "im/both.atx", atxFile(0xff00ff00));
    TempFolder::writeFile(folder / "im/both.tga", tgaFile());
    TempFolder::writeFile(folder / "im/old.tga", tgaFile());
    ImageCache& cache = ImageCache::instance();
    const size_t before = cache.size();

    IMAGE* fromTga = cache.load("im\\old", false);
    ASSERT_NE(fromTga, nullptr);
    expectColour(fromTga->getPixel(0, 0), {1, 1, 0, 0});
    EXPECT_EQ(cache.load("im\\missing", false), nullptr);
    EXPECT_EQ(cache.size(), before + 1) << "a missing image adds no entry";

    IMAGE* first = cache.load("im\\both", false);
    IMAGE* second = cache.load("im\\both", false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Green comes from the ATX file; the TGA file of the same name would have given red.
    expectColour(first->getPixel(1, 1), {1, 0, 1, 0});
    EXPECT_EQ(cache.size(), before + 3);
    cache.release(first);
    EXPECT_EQ(second->getWidth(), 2) << "the other load of the name is untouched";
    // This image was never loaded by the cache and lives on the stack, so release must not delete
    // it or drop an entry for it.
    RIMAGE stranger(IMSRV::instance(), "stranger", 1, 1, ImageFormat::r32f, 1, 1);
    cache.release(&stranger);
    cache.release(second);
    cache.release(fromTga);
    EXPECT_EQ(cache.size(), before);
}

TEST(ImageCacheTest, TheEngineServiceWritesUnderTheResourcePath) {
    ResourceFolder folder;
    std::filesystem::create_directories(folder / "im");
    RIMAGE image(IMSRV::instance(), "im\\written", 2, 2, ImageFormat::a8r8g8b8, 1, 1);
    image.setPixel({1, 0, 0, 1}, 1, 0);
    image.save(false, 1);
    Bytes level;
    // Texel (1, 0) is the second word of the first row: opaque blue. The texels never set are
    // written as 0.
    for (uint32_t word : {0u, 0xff0000ffu, 0u, 0u}) appendValue(level, word);
    EXPECT_EQ(TempFolder::readFile(folder / "im/written.atx"),
              Formats::encodeAtx({0, 2, 2, ImageFormat::a8r8g8b8, 1, 1}, {level}));
    RIMAGE lost(IMSRV::instance(), "no folder\\lost", 1, 1, ImageFormat::a8r8g8b8, 1, 1);
    EXPECT_THROW(lost.save(false, 1), Base::Errors::Simple);
}

TEST(ImageCacheTest, CreatedImagesComeFromDiskAndGoBackToTheCacheWithTheirResource) {
    ResourceFolder folder;
    TempFolder::writeFile(folder / "im/sign.atx", atxFile(0xff0000ff));
    const size_t before = ImageCache::instance().size();
    // The file is already on disk, yet getImage does not find it; createImage below is what reads
    // it.
    EXPECT_FALSE(ResourceMgr::instance().getImage("im\\sign", 0)) << "no pack held it";
    {
        Base::RCRef<ResImage> sign = ResourceMgr::instance().createImage("im\\sign", 0);
        ASSERT_TRUE(sign && sign->image);
        expectColour(sign->image->getPixel(0, 1), {1, 0, 0, 1});
        EXPECT_EQ(ImageCache::instance().size(), before + 1);
        // A missing file still yields a resource, with a null image in it.
        EXPECT_FALSE(ResourceMgr::instance().createImage("im\\nothing", 0)->image);
    }
    EXPECT_EQ(ImageCache::instance().size(), before);
}

TEST(ImageCacheTest, PackEntriesLoadIntoTexturesAndKeepThePackInStep) {
    // Declared first so that it is destroyed last, after the manager and the references that lead
    // to its textures.
    NullImageDevice device;
    PackFolder folder;
    ResourceMgr manager(1000.0f);
    Bytes wall = atxFile(0xff112233, 4, 4);
    Bytes longer = wall;
    // With three bytes left unread in this entry, the next one is found only if the pack moves on
    // by the entry's stored size and not by what the image reader consumed.
    longer.insert(longer.end(), {9, 9, 9});  // bytes the reader does not ask for
    Formats::PackWriter pack;
    pack.addEntry({intValue(resImage), stringValue("im\\wall"), intValue(1)}, {longer});
    pack.addFile("after", {1, 2, 3}, modeRead | modeInMemory);
    folder.writePack("level", pack);

    Base::RCRef<ResPack> loaded = manager.loadPack("level", false);
    Base::RCRef<ResImage> image = manager.getImage("im\\wall", 1);
    ASSERT_TRUE(image && image->image);
    IResTexture* texture = image->image->getTexture();
    ASSERT_NE(texture, nullptr);
    // The texture holds what follows the 32-byte header: 4 x 4 x 4 = 64 bytes.
    EXPECT_EQ(deviceLevel(*texture, 0), Bytes(wall.begin() + 32, wall.end()));
    Base::RCRef<ResFile> after = manager.getFile("after", modeRead | modeInMemory);
    ASSERT_TRUE(after->isOpen());
    EXPECT_EQ(after->file().size, 3);
}

TEST(ImageCacheTest, ABrokenImageInAPackNamesItself) {
    Settings::instance();  // read before any pack, as at start-up: a pack would supply its file
    PackFolder folder;
    ResourceMgr manager(1000.0f);
    Formats::PackWriter pack;
    // With every byte 0xff, the header's format reads as -1. Forty bytes are more than the 32 of a
    // header, so the error is about the format and not about a short file.
    pack.addEntry({intValue(resImage), stringValue("im\\broken"), intValue(0)}, {Bytes(40, 0xff)});
    folder.writePack("broken", pack);
    try {
        manager.loadPack("broken", false);
        ADD_FAILURE() << "no error";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_NE(error.message().find("im\\broken"), std::string::npos) << error.message();
        EXPECT_NE(error.message().find("format -1 has no codec"), std::string::npos)
            << error.message();
    }
}

TEST(ImageCacheTest, EachThreadReadsItsOwnOpenFile) {
    ResourceFolder folder;
    TempFolder::writeFile(folder / "a.atx", atxFile(0xaaaaaaaa));
    TempFolder::writeFile(folder / "b.atx", atxFile(0xbbbbbbbb));
    IMSRV& service = IMSRV::instance();
    // The file is left open on this thread while the other thread opens and reads b.
    ASSERT_TRUE(service.open("a", false, false));
    std::thread other([] { EXPECT_TRUE(loadImage("b", false, false)); });
    other.join();
    // Nothing of a has been read yet. Both files are 48 bytes long, so this count alone cannot
    // tell them apart; the texel below does.
    EXPECT_EQ(service.bytesLeft(), 32 + 16);
    auto image = std::make_unique<RIMAGE>(service, "a", false, false);
    EXPECT_EQ(image->getPixel(0, 0).toUInt32(), 0xaaaaaaaau);
}
