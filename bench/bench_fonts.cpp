// What text costs per frame: the debug overlay's two lines, and a paragraph that wraps, built,
// laid out and drawn with the sample system font, glyph lookups being linear over its records.
// The service only counts the glyphs, so the figures are the font library's own.
#include "builder/SampleFonts.h"
#include "render/NuboFontImpl.h"
#include "render/NuboFontService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Serves a font file from memory and stands in for the renderer. The read position only moves
// forward and openFile does not rewind it, so one instance gives out its file once.
class CountingService : public NuboFontService {
public:
    explicit CountingService(std::vector<uint8_t> file) : file_(std::move(file)) {}

    void drawGlyph(int32_t, int32_t, int32_t, const float* vertices) override {
        benchmark::DoNotOptimize(vertices[0]);
        ++glyphs;
    }
    int32_t addPage(const char*) override { return pages_++; }
    void removePage(int32_t) override { --pages_; }
    bool openFile(const char*) override { return true; }
    int32_t read(void* buffer, int32_t bytes) override {
        // A read past the end is cut short: with 10 bytes left, a request for 16 returns 10, and
        // the next returns 0.
        const size_t count = std::min(size_t(bytes), file_.size() - position_);
        std::memcpy(buffer, file_.data() + position_, count);
        position_ += count;
        return int32_t(count);
    }
    void closeFile() override {}
    int64_t bytesLeft() const override { return int64_t(file_.size() - position_); }

    int64_t glyphs = 0;

private:
    std::vector<uint8_t> file_;
    size_t position_ = 0;
    int32_t pages_ = 0;
};

void drawText(benchmark::State& state, const std::vector<TextRun>& lines, float boxWidth) {
    // Declared before the font that is created with it, so it is destroyed after the font.
    CountingService service(
        Formats::afnBytes(Builder::renderSampleFont("font\\sysFont", 32).file));
    std::unique_ptr<NuboFontImpl> font = NuboFontImpl::create("font\\sysFont", service);
    // Four corners of three floats each, going round from the origin: (boxWidth, 0), (boxWidth,
    // 768), (0, 768), all at z = 0.
    const float box[12] = {0, 0, 0, boxWidth, 0, 0, boxWidth, 768, 0, 0, 768, 0};
    for (auto _ : state) {
        for (const TextRun& line : lines) {
            // Each line is built, laid out and drawn before the next, and again in every
            // iteration, so no step's cost is left out.
            font->buildText(&line, 1, int32_t(sizeof line));
            float height = 0;
            font->layout(box, &height);
            font->draw(0, 5);
        }
    }
    // The count runs over all iterations, and kIsRate divides it by the elapsed time.
    state.counters["glyphs/s"] =
        benchmark::Counter(double(service.glyphs), benchmark::Counter::kIsRate);
}

TextRun run(std::u16string text, float size) {
    TextRun line;
    line.text = std::move(text);
    line.style = "main";
    line.size = size;
    return line;
}

void overlayLines(benchmark::State& state) {
    drawText(state, {run(u"SM2: 60", 30), run(u"45.0 %, 12.3 Mb", 20)}, 1024);
}
BENCHMARK(overlayLines);

void wrappedParagraph(benchmark::State& state) {
    std::u16string text;
    // Twelve repeats of 53 characters make 636, joined once outside the timed loop.
    for (int k = 0; k < 12; ++k) text += u"Такси ждёт на углу Ленина и Садовой. The fare is 250 ";
    drawText(state, {run(text, 16)}, 300);
}
BENCHMARK(wrappedParagraph);

}  // namespace
