// The image library's costs side by side with what they are built on: the DXT1 compressor and
// decoder against bare loops of the same arithmetic, a level read into a texture against memcpy,
// and a COMPRESSED load against the JPEG 2000 decode alone.
#include "platform/Jpeg2000.h"
#include "render/DXTCodecs.h"
#include "render/IMAGE.h"
#include "render/MemoryImageService.h"
#include "render/PixelCodecs.h"
#include "render/RENDER.h"
#include "render/RIMAGE.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t dxtSide = 1024;

Color gradient(int32_t x, int32_t y) {
    return {1, float(x & 255) / 255, float(y & 255) / 255, float((x ^ y) & 255) / 255};
}

// The 5:6:5 words of the gradient, as the codec's colour plane holds them.
std::vector<uint16_t> gradientWords() {
    std::vector<uint16_t> words(size_t(dxtSide) * dxtSide);
    for (int32_t y = 0; y < dxtSide; ++y)
        for (int32_t x = 0; x < dxtSide; ++x)
            words[size_t(y * dxtSide + x)] = encode565(gradient(x, y));
    return words;
}

struct Rgb {
    float r, g, b;
};

Rgb rgbOf(uint16_t word) {
    return {float(word >> 11) / 31, float((word >> 5) & 62) / 62, float(word & 31) / 31};
}

float distance2(const Rgb& a, const Rgb& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

Rgb third(const Rgb& a, float wa, const Rgb& b, float wb) {
    return {(wa * a.r + wb * b.r) / 3, (wa * a.g + wb * b.g) / 3, (wa * a.b + wb * b.b) / 3};
}

}  // namespace

// Every texel written (untimed), then the level packed into blocks and saved.
static void dxt1CompressByCodec(benchmark::State& state) {
    MemoryImageService service;
    for (auto _ : state) {
        state.PauseTiming();
        DXT1 codec(dxtSide, dxtSide, service);
        for (int32_t y = 0; y < dxtSide; ++y)
            for (int32_t x = 0; x < dxtSide; ++x) codec.setPixel(gradient(x, y), x, y);
        service.open("bench", true, false);
        state.ResumeTiming();
        codec.save(false, 0);
    }
    state.SetItemsProcessed(state.iterations() * dxtSide * dxtSide);
}
BENCHMARK(dxt1CompressByCodec)->Unit(benchmark::kMillisecond);

// The compressor's arithmetic on a plain array: 120 pair distances and 64 palette distances a
// block.
static void dxt1CompressBareLoop(benchmark::State& state) {
    const std::vector<uint16_t> words = gradientWords();
    std::vector<uint8_t> blocks(size_t(dxtSide / 4) * (dxtSide / 4) * 8);
    for (auto _ : state) {
        uint8_t* out = blocks.data();
        for (int32_t top = 0; top < dxtSide; top += 4) {
            for (int32_t left = 0; left < dxtSide; left += 4) {
                std::array<uint16_t, 16> block;
                std::array<Rgb, 16> colours;
                for (int32_t k = 0; k < 16; ++k) {
                    block[size_t(k)] = words[size_t((top + k / 4) * dxtSide + left + k % 4)];
                    colours[size_t(k)] = rgbOf(block[size_t(k)]);
                }
                float best = -1;
                size_t first = 0, second = 0;
                for (size_t i = 0; i < 16; ++i)
                    for (size_t j = i + 1; j < 16; ++j)
                        if (float d = distance2(colours[i], colours[j]); d > best)
                            best = d, first = i, second = j;
                uint16_t c0 = std::max(block[first], block[second]),
                         c1 = std::min(block[first], block[second]);
                Rgb p0 = rgbOf(c0), p1 = rgbOf(c1);
                const Rgb palette[4] = {p0, p1, third(p0, 2, p1, 1), third(p0, 1, p1, 2)};
                uint32_t indices = 0;
                for (uint32_t k = 0; k < 16; ++k) {
                    float nearest = 1e10f;
                    uint32_t index = 0;
                    for (uint32_t p = 0; p < 4; ++p)
                        if (float d = distance2(colours[k], palette[p]); d < nearest)
                            nearest = d, index = p;
                    indices |= index << (2 * k);
                }
                std::memcpy(out, &c0, 2);
                std::memcpy(out + 2, &c1, 2);
                std::memcpy(out + 4, &indices, 4);
                out += 8;
            }
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * dxtSide * dxtSide);
}
BENCHMARK(dxt1CompressBareLoop)->Unit(benchmark::kMillisecond);

namespace {

// The gradient's blocks as the codec stores them.
std::vector<uint8_t> gradientBlocks(MemoryImageService& service) {
    DXT1 source(dxtSide, dxtSide, service);
    for (int32_t y = 0; y < dxtSide; ++y)
        for (int32_t x = 0; x < dxtSide; ++x) source.setPixel(gradient(x, y), x, y);
    service.open("bench", true, false);
    source.save(false, 0);
    return service.files.at("bench.atx");
}

float channelSum(const Color& colour) { return colour.a + colour.r + colour.g + colour.b; }

}  // namespace

// Every texel read out of the blocks through the codec, all four channels.
static void dxt1DecodeByCodec(benchmark::State& state) {
    MemoryImageService service;
    gradientBlocks(service);
    service.open("bench", false, false);
    DXT1 codec(dxtSide, dxtSide, service);
    codec.load(nullptr);
    for (auto _ : state) {
        float sum = 0;
        for (int32_t y = 0; y < dxtSide; ++y)
            for (int32_t x = 0; x < dxtSide; ++x) sum += channelSum(codec.getPixel(x, y));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * dxtSide * dxtSide);
}
BENCHMARK(dxt1DecodeByCodec)->Unit(benchmark::kMillisecond);

// The decoder's arithmetic on the codec's own blocks, to full colour: end colours, the texel's
// index, its palette entry, the three-colour blocks' transparent black.
static void dxt1DecodeBareLoop(benchmark::State& state) {
    MemoryImageService service;
    const std::vector<uint8_t> blocks = gradientBlocks(service);
    if (blocks.size() != size_t(dxtSide / 4) * (dxtSide / 4) * 8) {
        state.SkipWithError("the codec stored blocks of another size");
        return;
    }
    for (auto _ : state) {
        float sum = 0;
        for (int32_t y = 0; y < dxtSide; ++y) {
            for (int32_t x = 0; x < dxtSide; ++x) {
                const uint8_t* block = &blocks[size_t((y / 4) * (dxtSide / 4) + x / 4) * 8];
                uint16_t c0, c1;
                uint32_t indices;
                std::memcpy(&c0, block, 2);
                std::memcpy(&c1, block + 2, 2);
                std::memcpy(&indices, block + 4, 4);
                const Color p0 = decode565(c0), p1 = decode565(c1);
                const uint32_t index = (indices >> (2 * (4 * (y % 4) + x % 4))) & 3;
                Color colour = index == 0 ? p0 : p1;
                if (index >= 2 && c0 > c1) {
                    const float w0 = index == 2 ? 2.0f : 1.0f, w1 = 3.0f - w0;
                    colour = {1, (w0 * p0.r + w1 * p1.r) / 3, (w0 * p0.g + w1 * p1.g) / 3,
                              (w0 * p0.b + w1 * p1.b) / 3};
                } else if (index >= 2) {
                    colour = {index == 3 ? 0.0f : 1.0f, (p0.r + p1.r) * 0.5f,
                              (p0.g + p1.g) * 0.5f, (p0.b + p1.b) * 0.5f};
                }
                sum += channelSum(colour);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * dxtSide * dxtSide);
}
BENCHMARK(dxt1DecodeBareLoop)->Unit(benchmark::kMillisecond);

namespace {

constexpr int32_t loadSide = 1024;

// The render device over the null device, published for the image service. Freed texture
// memory stays in the heap, as in a running game: fresh 4 MB blocks would time the kernel's page
// faults instead of the load.
struct NullRenderDevice {
    NullRenderDevice() {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        RENDER::setSystemFactory(nullptr);
        RENDER::instance()->createDevice(64, 64, true, true, nullptr);
        g_render = RENDER::instance();
    }
    ~NullRenderDevice() {
        RENDER::instance()->releaseDevice();
        RENDER::destroyInstance();
        g_render = nullptr;
    }
};

}  // namespace

// A 1024 x 1024 A8R8G8B8 file read into a texture of the null device.
static void loadA8R8G8B8IntoTexture(benchmark::State& state) {
    NullRenderDevice device;
    MemoryImageService service;
    RIMAGE(service, "load", loadSide, loadSide, ImageFormat::a8r8g8b8, 1, 1).save(false, 1);
    for (auto _ : state) {
        service.open("load", false, false);
        RIMAGE image(service, "load", true, false);
        benchmark::DoNotOptimize(image.getTexture());
    }
    state.SetBytesProcessed(state.iterations() * loadSide * loadSide * 4);
}
BENCHMARK(loadA8R8G8B8IntoTexture)->Unit(benchmark::kMillisecond);

// The same texture made, locked, filled with memcpy and unlocked by hand: the device's share.
static void fillTextureByHand(benchmark::State& state) {
    NullRenderDevice device;
    std::vector<uint8_t> texels(size_t(loadSide) * loadSide * 4, 1);
    for (auto _ : state) {
        Base::RCRef<IResTexture> texture;
        g_render->createTexture(texture, loadSide, loadSide, 0, 1, 3, 1, false);
        int32_t pitch = 0, slicePitch = 0;
        std::memcpy(texture->lock(0, 0, pitch, slicePitch), texels.data(), texels.size());
        texture->unlock(0, 0);
        benchmark::DoNotOptimize(texture.get());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(texels.size()));
}
BENCHMARK(fillTextureByHand)->Unit(benchmark::kMillisecond);

// The same bytes copied once.
static void memcpyOfTheSameBytes(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(loadSide) * loadSide * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size()));
}
BENCHMARK(memcpyOfTheSameBytes)->Unit(benchmark::kMillisecond);

namespace {

constexpr int32_t compressedSide = 512;
constexpr float compressedRatio = 10.0f;

// A 512 x 512 COMPRESSED file of the gradient, coded at ratio 10.
void saveCompressed(MemoryImageService& service) {
    RIMAGE image(service, "wavelet", compressedSide, compressedSide, ImageFormat::compressed, 1, 1);
    for (int32_t y = 0; y < compressedSide; ++y)
        for (int32_t x = 0; x < compressedSide; ++x) image.setPixel(gradient(x, y), x, y);
    image.save(false, compressedRatio);
}

}  // namespace

static void loadCompressed(benchmark::State& state) {
    MemoryImageService service;
    saveCompressed(service);
    for (auto _ : state) {
        service.open("wavelet", false, false);
        RIMAGE image(service, "wavelet", false, false);
        benchmark::DoNotOptimize(image.getPixel(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * compressedSide * compressedSide);
}
BENCHMARK(loadCompressed)->Unit(benchmark::kMillisecond);

// The codestream of the same file decoded by OpenJPEG, nothing else.
static void decodeCodestreamAlone(benchmark::State& state) {
    MemoryImageService service;
    saveCompressed(service);
    const std::vector<uint8_t>& file = service.files["wavelet.atx"];
    const std::vector<uint8_t> codestream(file.begin() + 36, file.end());
    std::vector<uint32_t> pixels(size_t(compressedSide) * compressedSide);
    std::string error;
    for (auto _ : state) {
        bool decoded =
            Platform::decodeJpeg2000(codestream.data(), codestream.size(), compressedSide,
                                     compressedSide, pixels.data(), error);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations() * compressedSide * compressedSide);
}
BENCHMARK(decodeCodestreamAlone)->Unit(benchmark::kMillisecond);
