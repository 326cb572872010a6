#include "builder/SampleHud.h"

#include "builder/SampleImages.h"
#include "builder/SampleSkin.h"
#include "builder/SampleTechniques.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Builder {

namespace {

const char* const hudType = "world\\CarHUD";
// res1 .. res7 of the HUD: the drawn ones are the needle, the map, the place, goal and police
// points.
const char* const hudImages[7] = {"hud\\dial",  "hud\\needle", "hud\\map",   "hud\\fuel",
                                  "hud\\place", "hud\\goal",   "hud\\police"};

// The world point at the middle of "hud\map", and how many metres one texture width spans.
constexpr float mapCentreX = 464.5f, mapCentreZ = -473.4f, mapSpan = 3370.2f;

constexpr uint32_t streetColour = 0xd8d4c8, kerbColour = 0x8c8a84, blockColour = 0x3a4048,
                   groundColour = 0x56624a;

// An ARGB image of that size, each texel from its centre (x, y in 0 .. size).
SkinAtlas drawnImage(const char* name, int32_t size,
                     const std::function<uint32_t(float x, float y)>& texel) {
    SkinAtlas image{name, size, size, std::vector<uint32_t>(size_t(size) * size_t(size))};
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            image.texels[size_t(y) * size_t(size) + size_t(x)] = texel(x + 0.5f, y + 0.5f);
    return image;
}

// A filled disc of the colour, soft at its edge, transparent outside.
uint32_t disc(float x, float y, float size, float radius, uint32_t rgb) {
    const float d = std::hypot(x - size / 2, y - size / 2);
    const float alpha = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
    return uint32_t(std::lround(alpha * 255)) << 24 | rgb;
}

// The needle of the dials: from the centre up to near the top, red, on transparent ground.
uint32_t needle(float x, float y) {
    constexpr float size = 64;
    const float across = std::fabs(x - size / 2);
    const float along = size / 2 - y;
    const float halfWidth = 2.5f * (1 - along / (size / 2)) + 0.8f;
    if (along < -4 || along > size / 2 - 3 || across > halfWidth + 0.5f) return 0;
    const float alpha = std::clamp(halfWidth - across + 0.5f, 0.0f, 1.0f);
    return uint32_t(std::lround(alpha * 255)) << 24 | 0xe83020;
}

// A ring with ticks: the dial face under the needle.
uint32_t dial(float x, float y) {
    constexpr float size = 128;
    const float d = std::hypot(x - size / 2, y - size / 2);
    if (d > 62) return 0;
    if (d > 58) return 0xffd0d0d0;
    return 0xc0202020;
}

// A cross of two bars: the car's place on the map.
uint32_t cross(float x, float y) {
    constexpr float size = 32;
    const float dx = std::fabs(x - size / 2), dy = std::fabs(y - size / 2);
    if ((dx < 2.5f && dy < 14) || (dy < 2.5f && dx < 14)) return 0xffffe040;
    return 0;
}

// The game's name plate.
uint32_t gameLogo(float x, float y) {
    constexpr float size = 128;
    const bool border = x < 4 || y < 4 || x > size - 4 || y > size - 4;
    return border ? 0xffffd000 : 0xff202020;
}

Formats::Bytes mapAtx() {
    const CityPlan& plan = CityPlan::chosen();
    SkinAtlas image{"hud\\map", hudMapSize, hudMapSize,
                    std::vector<uint32_t>(size_t(hudMapSize) * size_t(hudMapSize))};
    for (int32_t y = 0; y < hudMapSize; ++y)
        for (int32_t x = 0; x < hudMapSize; ++x)
            image.texels[size_t(y) * size_t(hudMapSize) + size_t(x)] =
                0xff000000u | hudMapColour(plan, x, y);
    return argbAtx(image);
}

}  // namespace

Vector2 hudMapTexel(float x, float z) {
    return {(0.5f + (x - mapCentreX) / mapSpan) * hudMapSize,
            (0.5f - (z - mapCentreZ) / mapSpan) * hudMapSize};
}

uint32_t hudMapColour(const CityPlan& plan, int32_t x, int32_t y) {
    const float metresPerTexel = mapSpan / hudMapSize;
    const Vector2 ground{mapCentreX + ((x + 0.5f) / hudMapSize - 0.5f) * mapSpan,
                         mapCentreZ - ((y + 0.5f) / hudMapSize - 0.5f) * mapSpan};
    if (!plan.bounds.shrunk(-metresPerTexel).contains(ground)) return groundColour;
    for (const CityStreet& street : plan.streets)
        if (street.surface().contains(ground)) return streetColour;
    if (plan.onForecourt(ground)) return streetColour;
    for (const CityBlock& block : plan.blocks) {
        if (!block.bounds.contains(ground)) continue;
        // The texels along a block's edge show its kerb.
        return block.bounds.shrunk(metresPerTexel).contains(ground) ? blockColour : kerbColour;
    }
    return groundColour;
}

void addSampleHud(Formats::EntityDataDesc& data) {
    data.types.push_back(
        {"CarHUD", hudType, {"res"}, {int32_t(EntityDependency::endBit)}, {{-1, 0}, {0, 1}}, {}});
    // A list of its own, which the game runs after "startup": the scene viewer has no HUD.
    data.commandLists.push_back(
        {"startupHud",
         {{"create",
           {Base::nameValue(hudType), Base::nameValue("glob\\CarHUD"), Base::intValue(1),
            Base::nameValue("global"), Base::nameValue("ctxGlob")}}}});
}

void writeHudResources(aostream& out) {
    for (const char* image : hudImages) writeString(out, image);
    writeWideString(out, u"Такси");
}

void addSampleHudRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != "ctxGlob") return;
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t res = stage.addValue(writeHudResources);
    stage.records.push_back({hudType, {}, {{0, nothing}, {1, res}}});
}

void addHudImages(Formats::PackWriter& pack) {
    addArgbImage(pack, drawnImage("interface\\gameLogo", 128, gameLogo));
    addArgbImage(pack, drawnImage("gui\\cross", 32, cross));
    addArgbImage(pack, drawnImage(hudImages[0], 128, dial));
    addArgbImage(pack, drawnImage(hudImages[1], 64, needle));
    addSampleImage(pack, hudImages[2], mapAtx);
    addArgbImage(pack, drawnImage(hudImages[3], 64, [](float x, float y) {
                     return disc(x, y, 64, 30, 0x303030);
                 }));
    addArgbImage(pack, drawnImage(hudImages[4], 16, [](float x, float y) {
                     return disc(x, y, 16, 6, 0x40a0ff);
                 }));
    addArgbImage(pack, drawnImage(hudImages[5], 16, [](float x, float y) {
                     return disc(x, y, 16, 7, 0xffd020);
                 }));
    addArgbImage(pack, drawnImage(hudImages[6], 32, [](float x, float y) {
                     return disc(x, y, 32, 9, x < 16 ? 0x2040ff : 0xff2020);
                 }));
}

}  // namespace Builder
