/*
 * Writes a font description to bytes, puts them into an in-memory service and lets
 * NuboFontImpl::create read them back. The font adds its pages to that service while it is made
 * and takes them out when it is destroyed, so the service has to outlive the font. The tests cover
 * the header and glyphs read, lookup by style and character with kerning, the order of page
 * removal, and the errors for damaged files.
 */
#include "core/base/Errors.h"
#include "formats/AfnWriter.h"
#include "render/FontTestSupport.h"
#include "render/NuboFontImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

const std::string fontName = "font\\test";

class FontFileTest : public testing::Test {
protected:
    // The service is keyed by the font's name plus ".afn", the name that create asks for. A second
    // call replaces the stored file.
    std::unique_ptr<NuboFontImpl> create(const Formats::AfnFileDesc& file) {
        service.files[fontName + ".afn"] = Formats::afnBytes(file);
        return NuboFontImpl::create(fontName, service);
    }

    MemoryFontService service;
};

// Overwrites four bytes in the machine's own byte order. The offset need not be aligned, but
// offset + 4 must not pass the end, as nothing checks it.
void putInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

}  // namespace

TEST_F(FontFileTest, ReadsWhatTheWriterWroteAndAddsThePagesInOrder) {
    const Formats::AfnFileDesc file = testFontFile();
    std::unique_ptr<NuboFontImpl> font = create(file);
    EXPECT_EQ(font->header(), (AfnHeader{2, 13, 1, 12, 20, 3, 256, 256, 64}));
    for (const AfnGlyph& expected : file.glyphs) {
        TextRun run = textRun(std::u16string(1, char16_t(expected.code)));
        run.style = file.styles[expected.style];
        // Starts at a value other than the expected 0, so the check below proves that findGlyph
        // wrote it. The run has one character, hence no next one to kern with.
        float kerning = 1;
        const AfnGlyph* found = font->findGlyph(run, 0, kerning);
        ASSERT_NE(found, nullptr) << expected.code;
        EXPECT_EQ(*found, expected);
        EXPECT_EQ(kerning, 0.0f);
    }
    EXPECT_EQ(service.pages,
              (std::vector<std::string>{"font\\test0", "font\\test1", "font\\test2"}));
    EXPECT_FALSE(service.fileOpen());
}

TEST_F(FontFileTest, FindsGlyphsByExactStyleNameAndKernsTowardsTheNextCharacter) {
    std::unique_ptr<NuboFontImpl> font = create(testFontFile());
    struct Case {
        const char16_t* text;
        const char* style;
        size_t index;
        bool found;
        float kerning;
    };
    // The styles "mai" and "main " show that neither a prefix nor a longer name matches. The last
    // row asks for index 1 of a one-character text, which finds no glyph rather than reading past
    // the end.
    const Case cases[] = {
        {u"AV", "main", 0, true, -1.0f - 2.0f},  // the pair's advance takes the tail's place
        {u"AW", "main", 0, true, 0},
        {u"VA", "main", 1, true, 0},  // the last character has no next one
        {u"a", "mai", 0, false, 0},
        {u"a", "main ", 0, false, 0},
        {u"i", "nospace", 0, false, 0},
        {u"#", "main", 0, false, 0},
        {u"a", "main", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.index);
        TextRun run = textRun(c.text);
        run.style = c.style;
        // Even a failed lookup has to replace this 5 with 0.
        float kerning = 5;
        EXPECT_EQ(font->findGlyph(run, c.index, kerning) != nullptr, c.found);
        EXPECT_EQ(kerning, c.kerning);
    }
}

TEST_F(FontFileTest, RemovesItsPagesFromTheLastToTheFirst) {
    // The temporary font is destroyed at once. Going from the last page to the first keeps the
    // remaining indices valid, because pages behind a removed one move down: taking out page 0
    // first would turn page 1 into page 0.
    create(testFontFile()).reset();
    EXPECT_EQ(service.removed,
              (std::vector<std::string>{"font\\test2", "font\\test1", "font\\test0"}));
    EXPECT_TRUE(service.pages.empty());
}

TEST_F(FontFileTest, RefusesBrokenFilesNamingTheFontAndKeepsNothing) {
    using Bytes = std::vector<uint8_t>;
    using Formats::AfnFileDesc;
    // Where the glyph records start: after the header, two 4-byte style offsets, 13 bytes of style
    // names and one kerning pair.
    const size_t glyphs = Afn::headerBytes + 2 * 4 + 13 + Afn::kerningBytes;
    // changeFile edits the description before it is written, changeBytes the finished bytes. With
    // both empty, no file is stored at all.
    struct Case {
        const char* what;
        std::function<void(AfnFileDesc&)> changeFile;
        std::function<void(Bytes&)> changeBytes;
        const char* message;
    };
    // Limits come from the test font: 2 styles, 3 pages, 1 kerning pair and 12 glyphs, so style 2
    // and page 3 are the first values out of bounds. The count 1 << 30 is large enough for a size
    // computed in 32 bits to wrap. Offset glyphs - 7 steps back over the kerning pair onto the
    // zero that ends the last name, which starts at 5. The names fill bytes 0 to 12, so a style
    // offset of 13 is just past them.
    const Case cases[] = {
        {"no file", nullptr, nullptr, "cannot be opened (\"font\\test.afn\")"},
        {"short header", nullptr, [](Bytes& b) { b.resize(20); }, "header"},
        {"glyph count past the end", nullptr, [](Bytes& b) { putInt32(b, 12, 1 << 30); },
         "glyph bytes do not fit"},
        {"negative kerning count", nullptr, [](Bytes& b) { putInt32(b, 8, -1); },
         "kerning count is negative"},
        {"cut inside the last glyph", nullptr, [](Bytes& b) { b.pop_back(); },
         "glyph bytes do not fit"},
        {"unterminated style name", nullptr, [](Bytes& b) { b[glyphs - 7] = 'x'; },
         "a style name at 5 does not end"},
        {"style offset past the names", nullptr, [](Bytes& b) { putInt32(b, 40, 13); },
         "a style name at 13"},
        {"glyph style", [](AfnFileDesc& f) { f.glyphs[3].style = 2; }, nullptr,
         "glyph 3 (code 109) has its style out of bounds"},
        {"glyph page", [](AfnFileDesc& f) { f.glyphs[0].page = 3; }, nullptr, "its page"},
        {"negative page", [](AfnFileDesc& f) { f.glyphs[0].page = -1; }, nullptr, "its page"},
        {"kerning range", [](AfnFileDesc& f) { f.glyphs[5].firstKerning = 1; }, nullptr,
         "its kerning range"},
        {"negative kerning start", [](AfnFileDesc& f) { f.glyphs[1].firstKerning = -1; }, nullptr,
         "its kerning range"},
        {"more pages than glyphs", [](AfnFileDesc& f) { f.pageCount = 13; }, nullptr,
         "13 pages for 12 glyphs"},
        {"no line height", [](AfnFileDesc& f) { f.lineHeight = 0; }, nullptr, "line height"},
        {"empty last page", [](AfnFileDesc& f) { f.lastPageHeight = 0; }, nullptr, "page size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new service for each case, so pages or files left by one cannot affect the next.
        MemoryFontService broken;
        AfnFileDesc file = testFontFile();
        if (c.changeFile) c.changeFile(file);
        Bytes bytes = Formats::afnBytes(file);
        if (c.changeBytes) c.changeBytes(bytes);
        if (c.changeFile || c.changeBytes) broken.files[fontName + ".afn"] = bytes;
        try {
            NuboFontImpl::create(fontName, broken);
            ADD_FAILURE() << "the font was made";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find("The font \"font\\test\""), std::string::npos)
                << error.message();
            EXPECT_NE(error.message().find(c.message), std::string::npos) << error.message();
        }
        // Holds for failures at any stage: by the time the error arrives, no page is registered
        // and the file is closed.
        EXPECT_TRUE(broken.pages.empty());
        EXPECT_FALSE(broken.fileOpen());
    }
}
