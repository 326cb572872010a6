// An ".afn" font as a pack's font entry reads it, then text built, laid out and drawn with what
// was accepted: every glyph's page and kerning pairs are used.
#include "core/base/Errors.h"
#include "render/NuboFontImpl.h"
#include "render/NuboFontService.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The file in memory; pages are counted, glyphs drawn nowhere.
class FuzzedFontService : public NuboFontService {
public:
    FuzzedFontService(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    void drawGlyph(int32_t, int32_t, int32_t page, const float*) override {
        if (page < 0 || page >= pages_) __builtin_trap();
    }
    int32_t addPage(const char*) override { return pages_++; }
    void removePage(int32_t index) override {
        if (index < 0 || index >= pages_) __builtin_trap();
        --pages_;
    }
    bool openFile(const char*) override {
        position_ = 0;
        return true;
    }
    int32_t read(void* buffer, int32_t bytes) override {
        if (bytes <= 0) return 0;  // as the game's service: an empty read may bring no buffer
        const size_t count = std::min(size_t(bytes), size_ - position_);
        std::memcpy(buffer, data_ + position_, count);
        position_ += count;
        return int32_t(count);
    }
    void closeFile() override {}
    int64_t bytesLeft() const override { return int64_t(size_ - position_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    int32_t pages_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedFontService service(data, size);
    std::unique_ptr<NuboFontImpl> font;
    try {
        font = NuboFontImpl::create("font\\fuzz", service);
    } catch (const Base::Errors::Unknown&) {
        return 0;
    }
    TextRun runs[2];
    runs[0].text = u"AV Wa\n\nЖё «№» ";
    runs[0].style = "main";
    runs[0].size = 20;
    runs[1].text = u"m m m\nTo";
    runs[1].style = "main";
    runs[1].size = 12;
    runs[1].spacing = 0.1f;
    runs[1].align = 3;
    font->buildText(runs, 2, int32_t(sizeof(TextRun)));
    const float box[12] = {0, 0, 0, 60, 0, 0, 60, 40, 0, 0, 40, 0};
    float height = 0;
    font->layout(box, &height);
    font->draw(-5, 5);
    font->draw(0, 10);
    return 0;
}
