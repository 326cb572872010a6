/*
 * Turns a stream's format bits into byte offsets by laying the present attributes end to end in
 * the file's order; isValid has to pass first, since an unknown colour coding would count as zero
 * bytes.
 */
#include "render/GeoRecords.h"

namespace {

int32_t colourBytes(uint32_t coding) { return coding == 1 ? 4 : coding == 2 ? 16 : 0; }

}  // namespace

GeoVertexLayout::GeoVertexLayout(uint32_t format) {
    auto take = [this](int32_t bytes) {
        int32_t offset = stride;
        stride += bytes;
        return offset;
    };
    // With a normal and one texture-coordinate pair, normal is 0, uvs 12 and stride 20.
    weightCount = int32_t(format >> 1 & 3);
    if (weightCount) weights = take(4 * weightCount);
    if (format & GeoFormat::blendIndex) blendIndex = take(4);
    if (format & GeoFormat::normal) normal = take(12);
    firstColourCoding = int32_t(format >> 5 & 7);
    if (firstColourCoding) firstColour = take(colourBytes(uint32_t(firstColourCoding)));
    if (uint32_t coding = format >> 8 & 7) secondColour = take(colourBytes(coding));
    uvPairCount = int32_t(format >> 11 & 7);
    if (uvPairCount) uvs = take(8 * uvPairCount);
    if (format & GeoFormat::tangent) tangent = take(16);
}

bool GeoVertexLayout::isValid(uint32_t format) {
    return (format & ~GeoFormat::known) == 0 && (format >> 5 & 7) <= 2 && (format >> 8 & 7) <= 2;
}
