// Reading 64 MB packs through the file layer, beside the limit each one has: inflating the same
// zlib blocks from memory, and a plain read of the same file; then through the whole resource
// manager. Last, the sample game's own packs read compressed and plain: what the builder's
// choice to compress them costs the game.
#include "core/res/FileLayer.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/HostFile.h"
#include "core/res/Settings.h"
#include "formats/PackWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t packBytes = 64u << 20;
constexpr size_t fileBytes = 1u << 20;

// Generated once per run in a temporary folder, which is the working directory while it lives.
class BenchPacks {
public:
    BenchPacks() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-packs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        std::filesystem::current_path(folder_);

        // Bytes from a small alphabet: compressible, but not trivially.
        Formats::PackWriter writer;
        Formats::Bytes file(fileBytes);
        uint32_t seed = 12345;
        for (size_t made = 0; made < packBytes; made += fileBytes) {
            for (uint8_t& byte : file) {
                seed = seed * 214013u + 2531011u;
                byte = uint8_t('a' + ((seed >> 16) & 15));
            }
            writer.addFile("file" + std::to_string(made / fileBytes), file, modeRead | modeInMemory);
        }
        writer.write("PC/plain.pak", false);
        writer.write("PC/packed.pak", true);
        for (const char* pack : samplePacks) copySamplePack(pack);
    }
    ~BenchPacks() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    // The packs of the sample game that the benchmarks read.
    static constexpr const char* samplePacks[] = {"ctxGlob", "city_zavodskoy_H"};

private:
    // The sample's shader-model-2 pack of that name as PC/<name>_plain.pak and
    // PC/<name>_packed.pak; the sample's settings say whether its packs are zlib blocks.
    static void copySamplePack(const std::string& name) {
        const std::filesystem::path sample(SAMPLE_GAME_FOLDER);
        static const bool compressed =
            Settings((sample / "settings.bin").string()).getBool("system", "compressPack");
        const std::string path = (sample / "PC" / "sm2" / (name + ".pak")).string();
        setMbPerSec(1.0e6f);  // unthrottled
        AFILE file;
        if (!openFile(file, path, compressed ? modeRead | modeAsync | modeCompressed
                                             : modeRead | modeAsync))
            throw std::runtime_error("no sample pack " + path);
        Formats::Bytes content(size_t(file.size));
        if (file.read(content.data(), uint32_t(content.size())) != content.size())
            throw std::runtime_error("short sample pack " + path);
        writeBytes("PC/" + name + "_plain.pak", content);
        writeBytes("PC/" + name + "_packed.pak", Formats::compressPack(content));
    }

    static void writeBytes(const std::string& path, const Formats::Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path folder_;
};

const BenchPacks& benchPacks() {
    static BenchPacks packs;
    return packs;
}

std::vector<uint8_t> fileBytesOf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// The whole content, as big as the pack says, in one buffer that every pass reuses: both sides of
// a comparison write into the same warm memory, so neither pays for fresh pages.
uint8_t* warmContent() {
    static std::vector<uint8_t> content(packBytes + 65536, 1);
    return content.data();
}

// The pack through the file layer, as the manager reads it: a file at a time.
void readPackContent(benchmark::State& state, const std::string& path, uint32_t mode) {
    benchPacks();
    setMbPerSec(1.0e6f);  // unthrottled
    uint8_t* content = warmContent();
    size_t size = 0;
    for (auto _ : state) {
        AFILE pack;
        if (!openFile(pack, path, mode)) state.SkipWithError("no pack");
        size = size_t(pack.size);
        for (size_t offset = 0; offset < size;) {
            const auto count = uint32_t(std::min(fileBytes, size - offset));
            offset += pack.read(content + offset, count);
        }
        pack.close();
        benchmark::DoNotOptimize(content);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_CompressedPackRead(benchmark::State& state) {
    readPackContent(state, "PC\\packed.pak", modeRead | modeAsync | modeCompressed);
}

// The limit of the compressed read: the same zlib blocks inflated from memory.
void BM_InflateSameBlocksFromMemory(benchmark::State& state) {
    benchPacks();
    const std::vector<uint8_t> packed = fileBytesOf("PC/packed.pak");
    uint8_t* content = warmContent();
    z_stream inflater{};
    inflateInit(&inflater);
    for (auto _ : state) {
        uint8_t* next = content;
        for (size_t offset = 8; offset + 4 <= packed.size();) {
            uint32_t length = littleEndian32(&packed[offset]);
            inflateReset(&inflater);
            inflater.next_in = const_cast<uint8_t*>(&packed[offset + 4]);
            inflater.avail_in = length;
            inflater.next_out = next;
            inflater.avail_out = 65536;
            if (inflate(&inflater, Z_FINISH) != Z_STREAM_END) state.SkipWithError("corrupt block");
            next += 65536 - inflater.avail_out;
            offset += 4 + length;
        }
        benchmark::DoNotOptimize(content);
    }
    inflateEnd(&inflater);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packBytes));
}

void BM_PlainPackRead(benchmark::State& state) {
    readPackContent(state, "PC\\plain.pak", modeRead | modeAsync);
}

// The limit of the plain read: the file in one read.
void BM_PlainReadOfSameFile(benchmark::State& state) {
    benchPacks();
    const auto size = size_t(std::filesystem::file_size("PC/plain.pak"));
    uint8_t* content = warmContent();
    for (auto _ : state) {
        std::FILE* file = std::fopen("PC/plain.pak", "rb");
        if (std::fread(content, 1, std::min(size, packBytes), file) != std::min(size, packBytes))
            state.SkipWithError("short read");
        std::fclose(file);
        benchmark::DoNotOptimize(content);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packBytes));
}

// The whole manager: the pack's entries, each file copied into memory of its own.
void readPackThroughManager(benchmark::State& state, const char* name, bool compressed) {
    benchPacks();
    ResourceMgr manager(1.0e6f);  // unthrottled
    for (auto _ : state) {
        Base::RCRef<ResPack> pack = manager.loadPack(name, compressed);
        benchmark::DoNotOptimize(pack.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packBytes));
}

void BM_CompressedPackThroughManager(benchmark::State& state) {
    readPackThroughManager(state, "packed", true);
}

void BM_PlainPackThroughManager(benchmark::State& state) {
    readPackThroughManager(state, "plain", false);
}

void readSamplePack(benchmark::State& state, const char* name, bool compressed) {
    const std::string path = std::string("PC\\") + name + (compressed ? "_packed" : "_plain");
    readPackContent(state, path + ".pak",
                    compressed ? modeRead | modeAsync | modeCompressed : modeRead | modeAsync);
}

}  // namespace

BENCHMARK_CAPTURE(readSamplePack, ctxGlob_compressed, "ctxGlob", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readSamplePack, ctxGlob_plain, "ctxGlob", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readSamplePack, city_compressed, "city_zavodskoy_H", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readSamplePack, city_plain, "city_zavodskoy_H", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedPackRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateSameBlocksFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPackRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfSameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedPackThroughManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPackThroughManager)->Unit(benchmark::kMillisecond);
