#include "builder/SampleSkin.h"

#include "builder/SampleImages.h"
#include "formats/AtxWriter.h"

#include <algorithm>
#include <cstring>

namespace Builder {

namespace {

constexpr int32_t atlasSize = 1024;
// Texels left empty around each element, so that filtering never reaches a neighbour.
constexpr int32_t gap = 2;

struct ElementSize {
    const char* name;
    int32_t width, height;
};

// The elements of the menu and driving screens at the size the screens draw them; an element
// drawn at two sizes has the larger, the two full-screen ones are stretched from 512 x 384.
// Names ending in _on are the lit twins of the plain ones.
const ElementSize elementSizes[] = {
    {"Main_Background", 512, 384}, {"Big_Window", 512, 384},
    {"Menu_Button", 212, 64}, {"Menu_Button_on", 212, 64},
    {"Save_Load_Window", 428, 377}, {"money_place", 108, 30},
    {"Char_place", 62, 69}, {"Char0_sml", 62, 68}, {"Char1_sml", 62, 68}, {"Char2_sml", 62, 68},
    {"Car_place", 84, 69}, {"hatch", 84, 69}, {"limo", 84, 69}, {"sedan", 84, 69},
    {"compact", 84, 69}, {"offroad", 84, 69}, {"roadster", 84, 69}, {"micro", 84, 69},
    {"Char_Select", 385, 257}, {"Char0", 93, 102}, {"Char0_on", 93, 102}, {"Char1", 93, 102},
    {"Char1_on", 93, 102}, {"Char2", 93, 102}, {"Char2_on", 93, 102},
    {"Car_Name_tab", 356, 49}, {"Main_Menu_Button", 287, 64}, {"Main_Menu_Button_on", 287, 64},
    {"right_button", 224, 41}, {"right_button_on", 224, 41}, {"Snos_Car", 231, 83},
    {"Bottom_Cash_info", 263, 52}, {"Snos_Player_Money", 156, 76},
    {"Top_Car_cost_info", 255, 63}, {"Snos_Price", 236, 128}, {"Repair_Window", 205, 343},
    {"Right_small_arrow", 27, 36}, {"Right_small_arrow_on", 27, 36},
    {"Left_small_arrow", 27, 36}, {"Left_small_arrow_on", 27, 36}, {"Ok_button", 63, 31},
    {"Ok_button_on", 63, 31}, {"Repair_Tools", 59, 61}, {"Fuel_green_bar", 17, 149},
    {"Fuel_barrel_Big", 197, 164}, {"Text_Window", 303, 404}, {"Fuel_barrel_Big_Mask", 98, 112},
    {"Fuel_barrel_small", 80, 80}, {"Arrow_Right_FuelSt", 47, 56},
    {"Arrow_Right_FuelSt_on", 47, 56}, {"Arrow_Left_FuelSt", 47, 56},
    {"Arrow_Left_FuelSt_on", 47, 56}, {"Center_FuelSt_but", 94, 31},
    {"Center_FuelSt_but_on", 94, 31}, {"repair", 100, 100}, {"petrol", 100, 100},
    {"Left_Menu_Button", 114, 35}, {"Left_Menu_Button_on", 114, 35},
    {"Right_Menu_Button", 114, 35}, {"Right_Menu_Button_on", 114, 35},
    {"GPS", 304, 232}, {"window_text__Sp_gear", 295, 89}, {"Speed Gear", 195, 174},
    {"Snos_Fuel", 281, 176}, {"Snos_GAI", 176, 124}, {"AntiRadar_obj", 128, 45},
    {"Snos_Radar", 188, 92}, {"AntiRadar_indicator", 128, 45}, {"Damage_Mirror", 92, 90},
    {"Snos_Damage", 395, 110}, {"Snos_Critical_Damage", 344, 194},
    {"window_text_top_bar", 428, 46}, {"Top_Bar", 622, 45}, {"Top_Bar_Axelleration", 622, 45},
    {"Snos_Speed", 296, 104}, {"Police_Attention1", 85, 45}, {"Police_Attention2", 85, 45},
    {"Police_Attention3", 85, 45}, {"Snos_PDD", 290, 111}, {"Cash_Info", 240, 71},
    {"Cash_Info_bottom_detail", 189, 73}, {"Snos_Time", 245, 94}, {"Red_Light", 47, 46},
    {"Red_Light_on", 47, 46}, {"Yellow_Light", 47, 47}, {"Yellow_Light_on", 47, 47},
    {"Green_Light", 47, 48}, {"Green_Light_on", 47, 48},
};

bool isLit(const std::string& name) {
    return name.size() > 3 && name.compare(name.size() - 3, 3, "_on") == 0;
}

// A muted colour from the element's base name; the lit twin is the same, lighter.
uint32_t fillColour(std::string name) {
    const bool lit = isLit(name);
    if (lit) name.resize(name.size() - 3);
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    uint32_t channels[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t value = 60 + ((hash >> (8 * i)) & 0xff) * 100 / 255;
        if (lit) value += (255 - value) / 2;
        channels[i] = value;
    }
    return 0xff000000u | channels[0] << 16 | channels[1] << 8 | channels[2];
}

// A filled panel with a lighter two-texel frame. The frame runs on one texel into the gap around
// the element, so that a stretched element filters its own edge, not the empty gap.
void paint(SkinAtlas& atlas, const Formats::SkinElementDesc& element) {
    const uint32_t fill = fillColour(element.name);
    const uint32_t frame = 0xff000000u | (((fill & 0xfefefe) >> 1) + 0x7f7f7f);
    const int32_t x0 = int32_t(element.x), y0 = int32_t(element.y);
    const int32_t w = int32_t(element.width), h = int32_t(element.height);
    for (int32_t y = -1; y <= h; ++y)
        for (int32_t x = -1; x <= w; ++x) {
            if (x0 + x < 0 || y0 + y < 0 || x0 + x >= atlas.width || y0 + y >= atlas.height)
                continue;
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            atlas.texels[size_t(y0 + y) * size_t(atlas.width) + size_t(x0 + x)] =
                edge ? frame : fill;
        }
}

// Shelves of elements, tallest first, on as many pages as they need.
SampleSkin buildSkin() {
    std::vector<ElementSize> order(std::begin(elementSizes), std::end(elementSizes));
    std::stable_sort(order.begin(), order.end(), [](const ElementSize& a, const ElementSize& b) {
        return a.height > b.height;
    });
    SampleSkin skin;
    std::vector<int32_t> usedHeights;
    int32_t x = 0, y = 0, shelfHeight = 0;
    for (const ElementSize& size : order) {
        if (skin.atlases.empty() || x + size.width > atlasSize) {
            y += shelfHeight + gap;
            x = 0;
            shelfHeight = 0;
        }
        if (skin.atlases.empty() || y + size.height > atlasSize) {
            skin.atlases.push_back({"gui\\skin" + std::to_string(skin.atlases.size()), atlasSize,
                                    atlasSize, {}});
            usedHeights.push_back(0);
            x = y = shelfHeight = 0;
        }
        skin.elements.push_back({size.name, skin.atlases.back().name, float(x), float(y),
                                 float(size.width), float(size.height)});
        usedHeights.back() = std::max(usedHeights.back(), y + size.height);
        x += size.width + gap;
        shelfHeight = std::max(shelfHeight, size.height);
    }
    for (size_t page = 0; page < skin.atlases.size(); ++page) {
        SkinAtlas& atlas = skin.atlases[page];
        // Heights stay powers of two for the devices that want them.
        while (atlas.height / 2 >= usedHeights[page]) atlas.height /= 2;
        atlas.texels.assign(size_t(atlas.width) * size_t(atlas.height), 0);
    }
    for (const Formats::SkinElementDesc& element : skin.elements)
        for (SkinAtlas& atlas : skin.atlases)
            if (atlas.name == element.texture) paint(atlas, element);
    // The table in the screens' order.
    std::vector<Formats::SkinElementDesc> ordered;
    for (const ElementSize& size : elementSizes)
        for (const Formats::SkinElementDesc& element : skin.elements)
            if (element.name == size.name) ordered.push_back(element);
    skin.elements = std::move(ordered);
    return skin;
}

}  // namespace

const SampleSkin& sampleSkin() {
    static const SampleSkin skin = buildSkin();
    return skin;
}

Formats::Bytes argbAtx(const SkinAtlas& atlas) {
    std::vector<uint8_t> level(atlas.texels.size() * 4);
    for (size_t i = 0; i < atlas.texels.size(); ++i) {
        const uint32_t texel = atlas.texels[i];
        const uint8_t bytes[4] = {uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16),
                                  uint8_t(texel >> 24)};
        std::memcpy(&level[4 * i], bytes, 4);
    }
    const Formats::AtxHeader header{0, atlas.width, atlas.height, 3, 1, 1};
    return Formats::encodeAtx(header, {level});
}

void addArgbImage(Formats::PackWriter& pack, const SkinAtlas& atlas) {
    addImageEntry(pack, atlas.name, argbAtx(atlas));
}

void addSkinImages(Formats::PackWriter& pack) {
    for (const SkinAtlas& atlas : sampleSkin().atlases)
        addSampleImage(pack, atlas.name, [&] { return argbAtx(atlas); });
}

}  // namespace Builder
