/*
 * Sets up the skid marks in three steps: the type with the command that creates its object, the
 * parameter record in the global context, and a generated texture. The command names the same
 * context as the record, so the two must change together. The texture's shape lies in its alpha
 * alone, computed per pixel from a tread pattern, while the colour is constant.
 */
#include "builder/SampleWheelTrace.h"

#include "builder/SampleImages.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "formats/AtxWriter.h"

#include <algorithm>
#include <cmath>

namespace Builder {

namespace {

const char* const traceType = "world\\WheelTrace";
constexpr int32_t imageSize = 64;

// The tread's darkness at a point of one column (0..1 across, 0..1 along): ribs across the
// column, fading at its sides.
float tread(float across, float along) {
    // Rises from 0 at the edge to full strength an eighth of the way in, which is 4 of a column's
    // 32 pixels.
    const float side = std::min(1.0f, std::min(across, 1 - across) * 8);
    // Swings between 0.5 and 1 over eight whole waves, so the pattern repeats without a seam along
    // the track.
    const float rib = 0.75f + 0.25f * std::cos(along * 8 * 2 * float(M_PI));
    return side * rib;
}

}  // namespace

void addSampleWheelTrace(Formats::EntityDataDesc& data) {
    data.types.push_back({"WheelTrace",
                          traceType,
                          {"params"},
                          {int32_t(EntityDependency::endBit)},
                          {{-1, 0}, {0, 1}},
                          {}});
    // Made once the first car is bound: the traces count the cars of the channel "car".
    data.commandLists.push_back(
        {"carsInit",
         {{"create",
           {Base::nameValue(traceType), Base::nameValue("glob\\wheelTrace"), Base::intValue(1),
            Base::nameValue("global"), Base::nameValue("ctxGlob")}}}});
}

void addSampleWheelTraceRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != "ctxGlob") return;
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t params = stage.addValue([](aostream& out) {
        // The values are written unnamed, so their order and widths are the format.
        writeUInt32(out, 4000);
        writeUInt32(out, 0);
        writeString(out, "");
        for (float value : {0.5f, 0.0f, 0.5f}) writeFloat(out, value);
    });
    stage.records.push_back({traceType, {}, {{0, nothing}, {1, params}}});
}

namespace {

Formats::Bytes wheelTraceAtx() {
    std::vector<uint8_t> level;
    level.reserve(size_t(imageSize) * imageSize * 4);
    for (int32_t y = 0; y < imageSize; ++y)
        for (int32_t x = 0; x < imageSize; ++x) {
            // The remainder restarts at x = 32, giving two equal columns; x = 0 and x = 32 are
            // fully transparent.
            const float column = float(x % (imageSize / 2)) / float(imageSize / 2);
            // The tread stays within 0 to 1, so the result fits a byte: at y = 0, x = 1 gives 0.25
            // and alpha 64.
            const auto alpha = uint8_t(std::lround(255 * tread(column, float(y) / imageSize)));
            // B, G, R, A: a dark rubber grey.
            for (uint8_t byte : {uint8_t(24), uint8_t(24), uint8_t(28), alpha}) level.push_back(byte);
        }
    const Formats::AtxHeader header{0, imageSize, imageSize, 3, 1, 1};
    return Formats::encodeAtx(header, {level});
}

}  // namespace

void addWheelTraceImage(Formats::PackWriter& pack) {
    addSampleImage(pack, "im\\wtrace", wheelTraceAtx);
}

}  // namespace Builder
