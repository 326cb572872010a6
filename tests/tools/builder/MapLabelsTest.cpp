#include "builder/CityPlan.h"
#include "builder/SampleGameplay.h"
#include "car/CarHUDFrame.h"
#include "car/HudGeometry.h"
#include "core/base/Utf8.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// A label on the small map: where the HUD writes it beside its point, its text of that height
// taken as at most 0.6 of the height wide per character.
struct Label {
    std::u16string text;
    Vector2 topLeft;
    float width, height;
};

Label labelAt(const MapView& view, const Vector3& world, const std::u16string& text,
              float height, float shift) {
    const Vector2 pixel = view.project(toMapSpace(world));
    return {text, {pixel.x + shift, pixel.y - 10}, 0.6f * height * float(text.size()), height};
}

bool overlap(const Label& a, const Label& b) {
    return a.topLeft.x < b.topLeft.x + b.width && b.topLeft.x < a.topLeft.x + a.width &&
           a.topLeft.y < b.topLeft.y + b.height && b.topLeft.y < a.topLeft.y + a.height;
}

}  // namespace

// With no goal set the small map names every place beside its point, and the garage beside its
// blinking marker, whose text grows to 30 pixels: driving along any street, either way, no two
// names lie over each other.
TEST(SampleMapLabels, StayApartOnTheSmallMapAlongEveryStreetHeading) {
    const Builder::SampleGameplay gameplay = Builder::gameplayOf(Builder::CityPlan::sample());
    ASSERT_EQ(gameplay.places.size(), 12u);
    for (int32_t turn = 0; turn < 4; ++turn) {
        const float yaw = float(turn) * std::numbers::pi_v<float> / 2;
        const MapView view(mapMode(false), 768, 1, Vector3::zero, yaw);
        std::vector<Label> labels = {
            labelAt(view, Builder::CityPlan::garageEntrance, garageLabel, 30, 8)};
        for (const Formats::PlaceDesc& place : gameplay.places)
            labels.push_back(labelAt(view, place.position, place.name, 16, 2));
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(overlap(labels[i], labels[j]))
                    << Base::utf8FromUtf16(labels[i].text) << " and " << Base::utf8FromUtf16(labels[j].text) << " at yaw "
                    << turn * 90;
    }
}
