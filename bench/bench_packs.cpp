// Reading 64 MB packs through the resource manager, beside the limit each one has: inflating the
// same zlib blocks from memory, and a plain read of the same file.
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/HostFile.h"
#include "formats/PackWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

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
    }
    ~BenchPacks() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

private:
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

void readPack(benchmark::State& state, const char* name, bool compressed) {
    benchPacks();
    ResourceMgr manager(1.0e6f);  // unthrottled
    for (auto _ : state) {
        Base::RCRef<ResPack> pack = manager.loadPack(name, compressed);
        benchmark::DoNotOptimize(pack.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packBytes));
}

void BM_CompressedPackThroughManager(benchmark::State& state) {
    readPack(state, "packed", true);
}

// Like the manager, it ends with the content in fresh memory, each pass.
void BM_InflateSameBlocksFromMemory(benchmark::State& state) {
    benchPacks();
    const std::vector<uint8_t> packed = fileBytesOf("PC/packed.pak");
    z_stream inflater{};
    inflateInit(&inflater);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> content(new uint8_t[packBytes + 65536]);
        uint8_t* next = content.get();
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
        benchmark::DoNotOptimize(content.get());
    }
    inflateEnd(&inflater);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packBytes));
}

void BM_PlainPackThroughManager(benchmark::State& state) {
    readPack(state, "plain", false);
}

// Into fresh memory too, as the manager's copies are.
void BM_PlainReadOfSameFile(benchmark::State& state) {
    benchPacks();
    const auto size = size_t(std::filesystem::file_size("PC/plain.pak"));
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> content(new uint8_t[size]);
        std::FILE* file = std::fopen("PC/plain.pak", "rb");
        if (std::fread(content.get(), 1, size, file) != size) state.SkipWithError("short read");
        std::fclose(file);
        benchmark::DoNotOptimize(content.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packBytes));
}

}  // namespace

BENCHMARK(BM_CompressedPackThroughManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateSameBlocksFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPackThroughManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfSameFile)->Unit(benchmark::kMillisecond);
