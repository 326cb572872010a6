/*
 * Packs 32-bit pixels into a raw JPEG 2000 codestream in memory and unpacks them again, through
 * OpenJPEG. Encoding splits the words into four 8-bit planes and lets the codec write through the
 * Writer callbacks into the caller's vector. Decoding feeds the codec through the Reader
 * callbacks, checks the header against the expected size and joins the planes back into words.
 * Both directions use the same component shifts. A failure returns false with a text, where
 * OpenJPEG's own first message wins over the general one.
 */
#include "platform/Jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Platform {

namespace {

constexpr int componentCount = 4;
constexpr int maxResolutions = 6;
// Bits of the word that hold components 0 to 3.
constexpr int componentShifts[componentCount] = {16, 8, 0, 24};

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// The first error OpenJPEG reports; warnings and information are dropped.
void keepFirstError(const char* message, void* userData) {
    auto& error = *static_cast<std::string*>(userData);
    if (!error.empty()) return;
    error = message;
    while (!error.empty() && error.back() == '\n') error.pop_back();
}

void ignoreMessage(const char*, void*) {}

// The handler keeps the string's address, so the string must outlive the codec. It must also start
// empty, or keepFirstError would hold on to an old text.
void routeMessages(opj_codec_t* codec, std::string& error) {
    opj_set_error_handler(codec, keepFirstError, &error);
    opj_set_warning_handler(codec, ignoreMessage, nullptr);
    opj_set_info_handler(codec, ignoreMessage, nullptr);
}

// A codestream being read from memory.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* userData) {
    auto& reader = *static_cast<Reader*>(userData);
    // OpenJPEG takes -1 as the end of the stream. A short count is not an end: with 2 bytes left,
    // a request for 4 returns 2 and the next one returns -1.
    if (reader.position >= reader.size) return OPJ_SIZE_T(-1);
    count = std::min<OPJ_SIZE_T>(count, reader.size - reader.position);
    std::memcpy(buffer, reader.data + reader.position, count);
    reader.position += count;
    return count;
}

OPJ_OFF_T skipRead(OPJ_OFF_T count, void* userData) {
    auto& reader = *static_cast<Reader*>(userData);
    // The subtraction cannot wrap, because the read, skip and seek callbacks all keep position at
    // or below size.
    if (count < 0 || size_t(count) > reader.size - reader.position) return -1;
    reader.position += size_t(count);
    return count;
}

OPJ_BOOL seekRead(OPJ_OFF_T position, void* userData) {
    auto& reader = *static_cast<Reader*>(userData);
    if (position < 0 || size_t(position) > reader.size) return OPJ_FALSE;
    reader.position = size_t(position);
    return OPJ_TRUE;
}

// A codestream being written into memory; skips and seeks may leave gaps, filled with zeros.
struct Writer {
    std::vector<uint8_t>& bytes;
    size_t position = 0;
};

OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T count, void* userData) {
    auto& writer = *static_cast<Writer*>(userData);
    // The vector grows only when the write ends past it, so a seek back overwrites in place. With
    // 10 bytes held, 4 bytes written at position 12 make it 16 long, with bytes 10 and 11 zero.
    if (writer.bytes.size() < writer.position + count) writer.bytes.resize(writer.position + count);
    std::memcpy(writer.bytes.data() + writer.position, buffer, count);
    writer.position += count;
    return count;
}

OPJ_OFF_T skipWrite(OPJ_OFF_T count, void* userData) {
    auto& writer = *static_cast<Writer*>(userData);
    if (count < 0) return -1;
    writer.position += size_t(count);
    return count;
}

OPJ_BOOL seekWrite(OPJ_OFF_T position, void* userData) {
    auto& writer = *static_cast<Writer*>(userData);
    if (position < 0) return OPJ_FALSE;
    writer.position = size_t(position);
    return OPJ_TRUE;
}

// Six resolutions need 32 pixels on the shorter side; smaller images get as many as fit.
int resolutionsFor(int32_t width, int32_t height) {
    // A shorter side of 20 shifts to 10, 5, 2 and 1 before reaching 0, which gives 5 resolutions.
    // A side of 1 gives 1.
    int32_t side = std::min(width, height);
    int resolutions = 1;
    while (resolutions < maxResolutions && (side >> resolutions) >= 1) ++resolutions;
    return resolutions;
}

bool fail(std::string& error, const char* what) {
    if (error.empty()) error = what;
    return false;
}

}  // namespace

// Reads width * height words from pixels. A targetBytes of 0, or one no smaller than the raw four
// bytes a pixel, asks for lossless coding. The codestream is left empty on failure.
bool encodeJpeg2000(const uint32_t* pixels, int32_t width, int32_t height, size_t targetBytes,
                    std::vector<uint8_t>& codestream, std::string& error) {
    error.clear();
    codestream.clear();
    if (width <= 0 || height <= 0) return fail(error, "the image is empty");

    opj_image_cmptparm_t components[componentCount] = {};
    for (opj_image_cmptparm_t& component : components) {
        component.dx = component.dy = 1;
        component.w = OPJ_UINT32(width);
        component.h = OPJ_UINT32(height);
        component.prec = 8;
    }
    Image image(opj_image_create(componentCount, components, OPJ_CLRSPC_SRGB));
    if (!image) return fail(error, "OpenJPEG cannot make the image");
    // opj_image_create sizes the planes only; the image's extent on the reference grid has to be
    // set as well.
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    const size_t count = size_t(width) * size_t(height);
    for (int c = 0; c < componentCount; ++c) {
        OPJ_INT32* plane = image->comps[c].data;
        for (size_t i = 0; i < count; ++i)
            plane[i] = OPJ_INT32((pixels[i] >> componentShifts[c]) & 0xff);
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    const double rawBytes = double(count) * componentCount;
    // The rate is a compression ratio, and 0 sets no limit. A 64 x 64 image has 16384 raw bytes,
    // so a target of 4096 gives a rate of 4.
    parameters.tcp_rates[0] = targetBytes == 0 || double(targetBytes) >= rawBytes
                                  ? 0.0f
                                  : float(rawBytes / double(targetBytes));
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = resolutionsFor(width, height);
    parameters.cblockw_init = parameters.cblockh_init = 64;
    // The reversible wavelet and colour transform work in integers, so without a rate limit the
    // pixels come back exactly. The colour transform mixes components 0 to 2; component 3 is coded
    // on its own.
    parameters.irreversible = 0;
    parameters.tcp_mct = 1;

    Codec codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec) return fail(error, "OpenJPEG cannot make an encoder");
    routeMessages(codec.get(), error);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return fail(error, "OpenJPEG refuses the encoder parameters");

    // Declared before the stream, which keeps a pointer to it without owning it.
    Writer writer{codestream};
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream) return fail(error, "OpenJPEG cannot make a stream");
    opj_stream_set_user_data(stream.get(), &writer, nullptr);
    opj_stream_set_write_function(stream.get(), writeBytes);
    opj_stream_set_skip_function(stream.get(), skipWrite);
    opj_stream_set_seek_function(stream.get(), seekWrite);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
        codestream.clear();
        return fail(error, "OpenJPEG cannot code the image");
    }
    return true;
}

// The caller provides room for width * height words in pixels. They are written only after every
// check has passed, so a failure leaves them untouched.
bool decodeJpeg2000(const uint8_t* codestream, size_t size, int32_t width, int32_t height,
                    uint32_t* pixels, std::string& error) {
    error.clear();
    Codec codec(opj_create_decompress(OPJ_CODEC_J2K));
    if (!codec) return fail(error, "OpenJPEG cannot make a decoder");
    routeMessages(codec.get(), error);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return fail(error, "OpenJPEG refuses the decoder parameters");

    Reader reader{codestream, size};
    Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) return fail(error, "OpenJPEG cannot make a stream");
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    // OpenJPEG works out from this length how many bytes are left to read.
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipRead);
    opj_stream_set_seek_function(stream.get(), seekRead);

    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header)) {
        // No Image owns the header yet, so whatever was allocated before the failure is freed by
        // hand.
        opj_image_destroy(header);
        return fail(error, "the codestream header is corrupt");
    }
    Image image(header);
    // Checked on the header alone, before any samples are decoded. The component count comes first
    // because the loop below indexes four components.
    if (image->numcomps != componentCount || image->x0 != 0 || image->y0 != 0 ||
        image->x1 != OPJ_UINT32(width) || image->y1 != OPJ_UINT32(height))
        return fail(error, "the codestream does not hold four components of the image's size");
    for (int c = 0; c < componentCount; ++c) {
        const opj_image_comp_t& component = image->comps[c];
        if (component.dx != 1 || component.dy != 1 || component.prec != 8)
            return fail(error, "the codestream's components are not 8-bit planes at full size");
    }
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
    // The answer is taken before the info is freed. The encoder above leaves tiling off, so its
    // own codestreams hold one tile.
    const bool oneTile = info && info->tw == 1 && info->th == 1;
    opj_destroy_cstr_info(&info);
    if (!oneTile) return fail(error, "the codestream holds more than one tile");

    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return fail(error, "the codestream is corrupt");
    // The joining loop reads width * height samples from each plane without further checks, so
    // each plane must exist at full size after decoding.
    for (int c = 0; c < componentCount; ++c) {
        const opj_image_comp_t& component = image->comps[c];
        if (!component.data || component.w != OPJ_UINT32(width) ||
            component.h != OPJ_UINT32(height))
            return fail(error, "the codestream lacks a component");
    }

    const size_t count = size_t(width) * size_t(height);
    const OPJ_INT32* planes[componentCount];
    for (int c = 0; c < componentCount; ++c) planes[c] = image->comps[c].data;
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        // Without the clamp a sample outside 0..255 would spill into another component's bits: 256
        // shifted by 8 sets bit 16, the lowest bit of component 0.
        for (int c = 0; c < componentCount; ++c)
            word |= uint32_t(std::clamp<OPJ_INT32>(planes[c][i], 0, 255)) << componentShifts[c];
        pixels[i] = word;
    }
    return true;
}

}  // namespace Platform
