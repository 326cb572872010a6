/*
 * Gathers pack entries in memory and writes them to disk, plain or compressed. addFile is the
 * single-file case of addEntry, which appends a header and then the files' lengths and bytes to
 * content_, so entries keep the order of the calls. write leaves content_ unchanged and can be
 * called again.
 */
#include "formats/PackWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/Resource.h"
#include "formats/BytesOut.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace Formats {

namespace {

void appendUInt32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}

}  // namespace

void PackWriter::addFile(const std::string& name, const Bytes& bytes, int32_t mode) {
    using Base::intValue;
    using Base::stringValue;
    addEntry({intValue(resFile), stringValue(name), intValue(mode)}, {bytes});
}

void PackWriter::addEntry(const Base::VariantList& header, const std::vector<Bytes>& files) {
    // Writes straight to the end of content_, so the header lands just before the file data
    // appended below.
    BytesOut out(content_);
    writeValueVector(out, header);
    for (const Bytes& file : files) {
        appendUInt32(content_, uint32_t(file.size()));
        content_.insert(content_.end(), file.begin(), file.end());
    }
}

void PackWriter::write(const std::string& path, bool compressed) const {
    std::filesystem::path host(path);
    if (host.has_parent_path()) std::filesystem::create_directories(host.parent_path());
    const Bytes packed = compressed ? compressPack(content_) : Bytes();
    // Refers to whichever buffer applies, which avoids copying the content when it goes out plain.
    const Bytes& bytes = compressed ? packed : content_;
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing brings errors in buffered data to light here, and a failed open shows up too.
    if (!out.flush()) throw Base::Errors::Simple("Writing the pack " + path + " failed");
}

Bytes compressPack(const Bytes& content, uint32_t blockSize) {
    Bytes packed;
    uint64_t size = content.size();
    // The uncompressed size takes 64 bits, low half first. Empty content gives these eight bytes
    // and no blocks.
    appendUInt32(packed, uint32_t(size));
    appendUInt32(packed, uint32_t(size >> 32));
    Bytes block(compressBound(blockSize));
    // blockSize must be above zero or the offset would not advance. Ten bytes in blocks of 4 are
    // split into 4, 4 and 2.
    for (size_t offset = 0; offset < content.size(); offset += blockSize) {
        uLong sourceLength = uLong(std::min<size_t>(blockSize, content.size() - offset));
        // compress2 takes the room available here and replaces it with the compressed length, so
        // it must be reset for every block.
        uLongf length = uLongf(block.size());
        if (compress2(block.data(), &length, content.data() + offset, sourceLength, Z_BEST_SPEED) != Z_OK)
            throw Base::Errors::Simple("zlib could not compress a pack block");
        appendUInt32(packed, uint32_t(length));
        packed.insert(packed.end(), block.begin(), block.begin() + std::ptrdiff_t(length));
    }
    return packed;
}

}  // namespace Formats
