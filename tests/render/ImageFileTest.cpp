/*
 * Checks what the image reader makes of TGA and ATX files, byte for byte where the format allows
 * it. The tests encode a file in memory, read it through a MemoryImageService with or without a
 * texture, and then look at the texels in the codecs, at the bytes the null device received, or at
 * the file a second save writes. Levels are listed frame by frame, and within a frame from the
 * largest level down. Each block is filled with a value or noise that depends on its frame and
 * level, so a block that lands in the wrong place shows up.
 */
#include "formats/AtxWriter.h"
#include "formats/TgaWriter.h"
#include "render/IMAGE.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using Formats::AtxHeader;
using Formats::TgaHeader;
using namespace ImageFormat;

namespace {

Bytes words(std::initializer_list<uint32_t> values) {
    Bytes bytes;
    for (uint32_t value : values) appendValue(bytes, value);
    return bytes;
}

// A level of w x h texels that all hold one word.
Bytes filledLevel(int32_t width, int32_t height, uint32_t word) {
    Bytes bytes;
    for (int32_t i = 0; i < width * height; ++i) appendValue(bytes, word);
    return bytes;
}

// Bytes that look random but are the same every run.
Bytes noise(size_t count, uint32_t seed) {
    // A linear congruential generator whose bits 16 to 23 are used, because its lowest bits repeat
    // after short periods. Seed 0 steps to 2531011, or 0x269ec3, so the first byte is 0x26.
    Bytes bytes(count);
    for (uint8_t& byte : bytes) {
        seed = seed * 214013u + 2531011u;
        byte = uint8_t(seed >> 16);
    }
    return bytes;
}

// The index counts texels, not bytes, and must lie inside the level, as nothing is checked here.
// Copying the four bytes avoids reading a word through a pointer that may not be aligned for it.
uint32_t wordAt(const Bytes& bytes, size_t texel) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + texel * 4, 4);
    return word;
}

}  // namespace

TEST(ImageFileTest, TgaPixelsReachTheTextureAsTheirWords) {
    struct Case {
        const char* name;
        uint8_t bits;
        uint16_t height;
        Bytes pixels, identification;
        Bytes level;  // what the texture holds, top row first
    };
    // 24-bit texels gain a full alpha byte. In 16-bit texels the top bit is set, so 0x1234 becomes
    // 0x9234, stored as 34 92. TGA rows start at the bottom, hence the two swapped words. The
    // identification lies between the header and the pixels, so reading it as pixels would shift
    // the colours.
    const Case cases[] = {
        {"24 bits", 24, 1, {0x10, 0x20, 0x30}, {}, words({0xff302010})},
        {"16 bits", 16, 1, {0x34, 0x12}, {}, {0x34, 0x92}},
        {"32 bits", 32, 1, words({0x40302010}), {}, words({0x40302010})},
        {"bottom row first", 32, 2, words({0x11111111, 0x22222222}), {},
         words({0x22222222, 0x11111111})},
        {"identification skipped", 24, 1, {1, 2, 3}, {'t', 'a', 'x', 'i'}, words({0xff030201})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device and service for each case, declared before the image so that they outlive
        // it.
        NullImageDevice device;
        MemoryImageService service;
        TgaHeader header;
        header.width = 1;
        header.height = c.height;
        header.bitsPerPixel = c.bits;
        auto image =
            readImage(service, Formats::encodeTga(header, c.pixels, c.identification), true, true);
        EXPECT_EQ(image->getFormat(), c.bits == 16 ? a1r5g5b5 : a8r8g8b8);
        EXPECT_EQ(image->getLevelCount(), 1);
        EXPECT_EQ(image->getFrameCount(), 1);
        ASSERT_NE(image->getTexture(), nullptr);
        EXPECT_EQ(deviceLevel(*image->getTexture(), 0), c.level);
    }
}

TEST(ImageFileTest, TgaPixelsReadWithoutTextureAsColours) {
    MemoryImageService service;
    TgaHeader header;
    header.width = 2;
    header.height = 1;
    header.bitsPerPixel = 24;
    // The file's bytes run blue, green, red: 0, 0, 255 is red and 255, 0, 0 is blue. Expected
    // colours are written alpha, red, green, blue.
    auto image =
        readImage(service, Formats::encodeTga(header, {0, 0, 255, 255, 0, 0}), false, true);
    expectColour(image->getPixel(0, 0), {1, 1, 0, 0});
    expectColour(image->getPixel(1, 0), {1, 0, 0, 1});
}

TEST(ImageFileTest, UnreadableTgaFilesSayWhy) {
    struct Case {
        TgaHeader header;
        size_t pixelBytes;
        const char* message;
    };
    // Starts from a header that is good for 2 x 2 texels and changes one thing, so the message can
    // be traced to that change. It is generic because every lambda passed in has a type of its
    // own.
    auto with = [](auto change) {
        TgaHeader header;
        header.width = header.height = 2;
        change(header);
        return header;
    };
    // Sixteen bytes are enough for the 2 x 2 image, so those cases fail on their header. The 8-bit
    // case gets the 4 bytes it would need, and the last case changes nothing but is one byte
    // short. Bit 0x20 of the descriptor marks rows stored from the top.
    const Case cases[] = {
        {with([](TgaHeader& h) { h.imageType = 10; }), 16,
         "Runlength encoded RGB images are not supported."},
        {with([](TgaHeader& h) { h.descriptor = 0x28; }), 16,
         "only bottom-up oriented TGA is supported"},
        {with([](TgaHeader& h) { h.imageType = 0; }), 16, "No image data included."},
        {with([](TgaHeader& h) { h.imageType = 1; }), 16,
         "Uncompressed, color-mapped images are not supported."},
        {with([](TgaHeader& h) { h.imageType = 3; }), 16,
         "Uncompressed, black and white images are not supported."},
        {with([](TgaHeader& h) { h.imageType = 33; }), 16,
         "Compressed color-mapped data, using Huffman, Delta, and runlength encoding.  4-pass "
         "quadtree-type process are not supported."},
        {with([](TgaHeader& h) { h.colourMapType = 1; }), 16, "palleted tga not supported"},
        {with([](TgaHeader& h) { h.bitsPerPixel = 8; }), 4, "8 bits per pixel"},
        {with([](TgaHeader& h) { h.width = 0; }), 16, "empty"},
        {with([](TgaHeader&) {}), 15, "do not fit"},
    };
    for (const Case& c : cases) {
        std::string error =
            readError(Formats::encodeTga(c.header, Bytes(c.pixelBytes, 0)), false, true);
        EXPECT_NE(error.find("\"test.tga\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Ten bytes cannot hold the 18-byte TGA header.
    EXPECT_NE(readError(Bytes(10, 0), false, true).find("header"), std::string::npos);
}

TEST(ImageFileTest, UnreadableAtxFilesSayWhy) {
    struct Case {
        AtxHeader header;
        size_t dataBytes;
        bool withTexture;
        const char* message;
    };
    auto with = [](auto change) {
        AtxHeader header;
        header.width = header.height = 4;
        change(header);
        return header;
    };
    // A 4 x 4 image has 64 bytes of texels and at most 3 levels (4, 2, 1). The level-count cases
    // get 65536 bytes so that size is not what fails. Two frames need 128 bytes, not 100; two
    // levels need 64 + 16 = 80, not 70. With 0x7fffffff frames the total passes 32 bits and must
    // not wrap round to something that fits. The ergb and r32f cases fail because a texture is
    // asked for; without one, both formats can be read.
    const Case cases[] = {
        {with([](AtxHeader& h) { h.format = 6; }), 64, false, "format 6 has no codec"},
        {with([](AtxHeader& h) { h.format = 12; }), 64, false, "format 12 has no codec"},
        {with([](AtxHeader& h) { h.format = -1; }), 64, false, "format -1 has no codec"},
        {with([](AtxHeader& h) { h.width = 0; }), 64, false, "0 x 4"},
        {with([](AtxHeader& h) { h.levels = 0; }), 64, false, "0 levels"},
        {with([](AtxHeader& h) { h.levels = 17; }), 1 << 16, false, "17 levels"},
        {with([](AtxHeader& h) { h.levels = 4; }), 1 << 16, false, "4 levels do not fit"},
        {with([](AtxHeader& h) { h.frames = 0; }), 64, false, "0 frames"},
        {with([](AtxHeader& h) { h.frames = 2; }), 100, false, "do not fit"},
        {with([](AtxHeader& h) { h.levels = 2; }), 70, false, "do not fit"},
        {with([](AtxHeader& h) { h.frames = 0x7fffffff; }), 64, false, "do not fit"},
        {with([](AtxHeader& h) { h.format = ergb; }), 64, true, "format 9 has no texture format"},
        {with([](AtxHeader& h) { h.format = r32f; }), 64, true, "format 11 has no texture format"},
        {with([](AtxHeader& h) { h.format = dxt1, h.flags = imageVolume; }), 64, true,
         "a volume cannot be in format 4"},
        {with([](AtxHeader& h) { h.flags = imageVolume; }), 64, false, "only read into a texture"},
        {with([](AtxHeader& h) { h.flags = imageCube, h.frames = 5; }), 64 * 5, true,
         "6 square faces"},
        {with([](AtxHeader& h) { h.format = compressed, h.width = h.height = 8192; }), 64, false,
         "too many for format 8"},
        {with([](AtxHeader& h) { h.format = compressed; }), 4, false,
         "does not fit in the 0 bytes"},
        {with([](AtxHeader& h) { h.format = compressed; }), 12, false, "corrupt"},
    };
    for (const Case& c : cases) {
        NullImageDevice device;
        Bytes data(c.dataBytes, 0);
        // Compressed data starts with a 4-byte count of the bytes that follow. With 12 bytes the
        // count is set to 8, which fits, so reading gets as far as the contents and finds them
        // corrupt.
        if (c.header.format == compressed && c.dataBytes >= 4) data[0] = uint8_t(c.dataBytes - 4);
        // Must come after the line above, which has just set this count to 0. A count of 1 with
        // nothing behind it is the case that does not fit in the 0 bytes.
        if (c.dataBytes == 4) data[0] = 1;
        std::string error = readError(Formats::encodeAtx(c.header, {data}), c.withTexture);
        EXPECT_NE(error.find("The image \"test.atx\" cannot be read: "), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // One byte less than the header.
    EXPECT_NE(readError(Bytes(31, 0)).find("32-byte header"), std::string::npos);
}

TEST(ImageFileTest, EveryCodecsFileComesBackByteForByte) {
    // dxt5 is missing because it has no codec, and COMPRESSED has a test of its own below.
    for (int32_t format :
         {r5g6b5, a1r5g5b5, a4r4g4b4, a8r8g8b8, dxt1, dxt3, afrfgfbf, ergb, l16, r32f}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        AtxHeader header{imageCube, 8, 8, format, 4, 6};
        std::vector<Bytes> levels;
        // Six frames of four levels (8, 4, 2, 1) make 24 blocks. The seed f * 16 + l is different
        // for each of them, so two blocks of equal size that changed places would be noticed.
        for (int32_t f = 0; f < header.frames; ++f)
            for (int32_t l = 0; l < header.levels; ++l)
                levels.push_back(
                    noise(size_t(storedLevelBytes(format, 8 >> l, 8 >> l)), uint32_t(f * 16 + l)));
        const Bytes file = Formats::encodeAtx(header, levels);

        MemoryImageService service;
        auto image = readImage(service, file);
        EXPECT_EQ(image->getFlags(), imageCube);
        EXPECT_EQ(image->getFrameCount(), 6);
        // Saving goes back to the service under the image's name, replacing the file that was
        // read; the local copy is what it is compared with.
        image->save(false, 1.0f);
        EXPECT_EQ(service.files["test.atx"], file);
    }
}

TEST(ImageFileTest, FramesAndLevelsFollowEachOtherInTheFile) {
    AtxHeader header{0, 4, 2, a8r8g8b8, 2, 3};
    std::vector<Bytes> levels;
    // Green holds the frame and blue the level: frame 2, level 1 is filled with 0xff000201.
    for (uint32_t f = 0; f < 3; ++f)
        for (uint32_t l = 0; l < 2; ++l)
            levels.push_back(filledLevel(4 >> l, 2 >> l, 0xff000000 | f << 8 | l));
    MemoryImageService service;
    auto image = readImage(service, Formats::encodeAtx(header, levels));
    for (int32_t f = 0; f < 3; ++f)
        for (int32_t l = 0; l < 2; ++l)
            expectColour(image->codec(f, l)->getPixel(0, 0),
                         {1, 0, float(f) / 255, float(l) / 255});
}

TEST(ImageFileTest, ACompressedFileComesBackWithItsTexels) {
    MemoryImageService service;
    RIMAGE original(service, "test", 16, 8, compressed, 3, 2);
    // Pixels are set in the current frame, so each frame has to be chosen before it is filled. The
    // largest values, 3 x 15 = 45, 15 x 16 = 240 and 7 x 32 = 224, stay within a byte.
    for (int32_t f = 0; f < 2; ++f) {
        original.setFrame(f);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x)
                original.setPixel(
                    {float(3 * x) / 255, float(x * 16) / 255, float(y * 32) / 255, float(f)}, x, y);
    }
    original.save(false, 1.0f);
    // A copy, not a reference: the save at the end of the test writes to the same entry, and the
    // comparison would then be of the file with itself.
    const Bytes file = service.files["test.atx"];
    // The frame count is the last number of the 32-byte header, at byte 28.
    EXPECT_EQ(int32_t(uint32_t(file[28])), 2) << "frames";

    auto image = readImage(service, file);
    EXPECT_EQ(image->getLevelCount(), 3);
    for (int32_t f = 0; f < 2; ++f) {
        image->setFrame(f);
        original.setFrame(f);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x)
                expectColour(image->getPixel(x, y), original.getPixel(x, y));
    }
    // Saving what was read must give the same file, so a further round trip loses nothing.
    image->save(false, 1.0f);
    EXPECT_EQ(service.files["test.atx"], file);
}

TEST(ImageFileTest, CubeFacesAndLevelsLandInPlace) {
    NullImageDevice device;
    AtxHeader header{imageCube, 4, 4, a8r8g8b8, 2, 6};
    std::vector<Bytes> levels;
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t l = 0; l < 2; ++l) levels.push_back(filledLevel(4 >> l, 4 >> l, f << 8 | l));
    MemoryImageService service;
    auto image = readImage(service, Formats::encodeAtx(header, levels), true);
    // At rate 0 the clock does not pick the frame, so the face chosen in the loop stays in force.
    image->setFrameRate(0);
    IResTexture* cube = image->getTexture();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getKind(), 2);
    EXPECT_EQ(cube->getLevels(), 2);
    for (int32_t f = 0; f < 6; ++f) {
        image->setCubeFace(f);
        // Choosing a face moves the current frame but must not change the texture, since one cube
        // texture holds all six faces.
        EXPECT_EQ(image->getTexture(), cube) << "every face is the one cube texture";
        EXPECT_EQ(image->getCubeFace(), f);
        // Face f, level l is block f * 2 + l of the file: face 3, level 1 is block 7.
        for (int32_t l = 0; l < 2; ++l)
            EXPECT_EQ(deviceLevel(*cube, l, f), levels[size_t(f * 2 + l)])
                << "face " << f << ", level " << l;
    }
    EXPECT_EQ(image->codec(0, 0)->getPixel(0, 0).a, 0.0f) << "the codecs keep no texels";
}

TEST(ImageFileTest, VolumeSlicesLandInTheirLevels) {
    NullImageDevice device;
    // Depth 5: level 2 holds one slice, so the file's slice 4 of it is dropped.
    AtxHeader header{imageVolume, 4, 4, a8r8g8b8, 3, 5};
    std::vector<Bytes> blocks;
    for (uint32_t s = 0; s < 5; ++s)
        for (uint32_t l = 0; l < 3; ++l) blocks.push_back(filledLevel(4 >> l, 4 >> l, s << 8 | l));
    MemoryImageService service;
    auto image = readImage(service, Formats::encodeAtx(header, blocks), true);
    // The header's frame count of 5 is the depth of the volume, which counts as a single frame.
    EXPECT_EQ(image->getFrameCount(), 1);
    image->setFrame(3);
    IResTexture* volume = image->getTexture();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getKind(), 3);
    EXPECT_EQ(volume->getDepth(), 5);
    // Slice j of level l comes from the file's slice j << l, and the level is 5 >> l slices deep.
    // Level 1 therefore has two slices, from 0 and 2; the file's slice 4 would be its third and is
    // dropped there too.
    const uint32_t expectedSlices[3][5] = {{0, 1, 2, 3, 4}, {0, 2}, {0}};
    const size_t sliceCounts[3] = {5, 2, 1};
    for (uint32_t l = 0; l < 3; ++l) {
        Bytes expected;
        for (size_t j = 0; j < sliceCounts[l]; ++j) {
            Bytes slice = filledLevel(4 >> l, 4 >> l, expectedSlices[l][j] << 8 | l);
            expected.insert(expected.end(), slice.begin(), slice.end());
        }
        EXPECT_EQ(deviceLevel(*volume, int32_t(l)), expected) << "level " << l;
    }
}

TEST(ImageFileTest, TexturesTakeEachFormatsTexels) {
    NullImageDevice device;
    MemoryImageService service;

    // DXT blocks go across as stored, down to the levels under 4 x 4.
    AtxHeader dxt{0, 8, 8, dxt1, 4, 1};
    std::vector<Bytes> blocks;
    // DXT1 takes 8 bytes for each block of 4 x 4 texels. The 8 x 8 level has 32 bytes, and the 4 x
    // 4, 2 x 2 and 1 x 1 levels have one whole block each.
    for (int32_t l = 0; l < 4; ++l)
        blocks.push_back(noise(size_t(storedLevelBytes(dxt1, 8 >> l, 8 >> l)), uint32_t(l)));
    auto image = readImage(service, Formats::encodeAtx(dxt, blocks), true);
    ASSERT_NE(image->getTexture(), nullptr);
    // Textures number their formats differently from image files: dxt1 is 4 in a file and 12 here,
    // and A8R8G8B8 textures report 3.
    EXPECT_EQ(image->getTexture()->getFormat(), 12);
    for (int32_t l = 0; l < 4; ++l)
        EXPECT_EQ(deviceLevel(*image->getTexture(), l), blocks[size_t(l)]) << l;

    // Floats become A8R8G8B8, clamped.
    AtxHeader floats{0, 2, 1, afrfgfbf, 1, 1};
    Bytes texels;
    // Each texel is alpha, red, green, blue. In the first one 0.5 x 255 = 127.5 is cut to 0x7f,
    // 2.0 is held at 0xff and -1.0 at 0, which gives 0xff7fff00.
    for (float value : {1.0f, 0.5f, 2.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        appendValue(texels, value);
    image = readImage(service, Formats::encodeAtx(floats, {texels}), true);
    EXPECT_EQ(image->getTexture()->getFormat(), 3);
    EXPECT_EQ(deviceLevel(*image->getTexture(), 0), words({0xff7fff00, 0x00ffffff}));
}

TEST(ImageFileTest, CompressedTexturesMakeTheirLevelsFromLevelZero) {
    NullImageDevice device;
    MemoryImageService service;
    // The image has three levels, but a COMPRESSED file stores level 0 alone, so the texture's
    // levels 1 and 2 have to be computed while reading.
    RIMAGE original(service, "test", 4, 4, compressed, 3, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            original.setPixel({float(3 * (x + y)) / 255, float(x) / 255, float(y) / 255, 1}, x, y);
    original.save(false, 1.0f);
    auto image = readImage(service, service.files["test.atx"], true);
    IResTexture& texture = *image->getTexture();
    EXPECT_EQ(texture.getFormat(), 3);
    const Bytes level0 = deviceLevel(texture, 0), level1 = deviceLevel(texture, 1),
                level2 = deviceLevel(texture, 2);
    // Texels run row by row, so index 6 is column 2 of row 1.
    for (size_t i = 0; i < 16; ++i) {
        Color colour;
        unpackColor(wordAt(level0, i), colour);
        expectColour(colour, original.getPixel(int32_t(i % 4), int32_t(i / 4)));
    }
    // Texel (1, 1) of level 1 averages texels (2..3, 2..3): alpha 3 x (4, 5, 5, 6), red and
    // green 2, 3, 2, 3; each byte over 255, the four summed, times 0.25.
    auto average = [](float a, float b, float c, float d) {
        return (a / 255 + b / 255 + c / 255 + d / 255) * 0.25f;
    };
    // Word 3 of the 2 x 2 level is its texel (1, 1).
    EXPECT_EQ(wordAt(level1, 3), (Color{average(12, 15, 15, 18), average(2, 3, 2, 3),
                                        average(2, 2, 3, 3), 1}.toUInt32()));
    // One 1 x 1 texel of four bytes.
    EXPECT_EQ(level2.size(), 4u);
}
