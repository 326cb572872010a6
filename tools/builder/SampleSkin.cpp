/*
 * Draws the pictures of the menu and driving screens and packs them onto texture pages. A table
 * gives each element its size and look; buildSkin places the rows on pages from tallest to
 * shortest, trims the pages, then fills them through the painter that painterOf chooses for each
 * look. An element and its page are tied together by the page's name. sampleSkin builds the result
 * once and shares it, and addSkinImages encodes its pages and adds them to a pack.
 */
#include "builder/SampleSkin.h"

#include "builder/SampleImages.h"
#include "builder/SkinHints.h"
#include "builder/SkinPictures.h"
#include "builder/SkinShapes.h"
#include "core/base/Errors.h"
#include "formats/AtxWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Builder {

namespace {

// Width of every page and its height before trimming. No element may be larger than this in either
// direction: buildSkin would still place it, and paint would cut off what lies outside the page.
constexpr int32_t atlasSize = 1024;
// Texels left empty around each element, so that filtering never reaches a neighbour.
constexpr int32_t gap = 2;

// How an element is drawn.
enum class Look {
    // The only look that uses an element's well.
    window,
    button,
    // A button with a caption; the only look that uses the painted width.
    label,
    arrowLeft,
    arrowRight,
    lamp,
    bar,
    dial,
    drum,
    face,
    car,
    callout,
    skyline
};

// An element of the menu and driving screens at the size the screens draw it (an element drawn
// at two sizes has the larger, the two full-screen ones are stretched from 512 x 384) and how it
// looks. Names ending in _on are the lit twins of the plain ones.
struct ElementSize {
    // Must be unique in the table, since buildSkin finds an element's row again by its name. For
    // Look::car it is also the name of the sample car to draw.
    const char* name;
    int32_t width, height;
    Look look;
    // Colours are written without alpha. Windows, buttons, labels and arrows have theirs passed
    // through opaque() in painterOf; lamps, bars and drums hand it to their painter as it is.
    uint32_t colour = 0;             // a body, face, fill or lamp colour; a bar's first colour
    uint32_t last = 0;               // a bar's last colour
    int32_t number = 0;              // a face's character; a bar's cells
    const char16_t* text = nullptr;  // a call-out's hint, a label's caption
    // A label's painted width from its left, where a neighbour on the screen overlaps its
    // right part; 0: all of it.
    int32_t painted = 0;
    // A window's well behind a gauge that the screen draws over it: left, top, width, height.
    std::array<int32_t, 4> well{};
};

constexpr uint32_t windowBody = 0x22303e, moneyBody = 0x1c3020, menuFace = 0x345478,
                   goFace = 0x3c6a3c, arrowFill = 0xd09020;

// The fields are positional, so a call-out, which uses no colour or number, still writes three
// zeros before its text. The order of the rows is the order of the finished skin's elements. In
// Repair_Window the well is the gauge's rectangle grown by 2 on each side: 154 - 2, 16 - 2, 17 + 4
// and 149 + 4 give 152, 14, 21, 153.
const ElementSize elementSizes[] = {
    {"Main_Background", 512, 384, Look::skyline},
    {"Big_Window", 512, 384, Look::window, windowBody},
    {"Menu_Button", 212, 64, Look::button, menuFace},
    {"Menu_Button_on", 212, 64, Look::button, menuFace},
    {"Save_Load_Window", 428, 377, Look::window, windowBody},
    {"money_place", 108, 30, Look::window, moneyBody},
    {"Char_place", 62, 69, Look::window, windowBody},
    {"Char0_sml", 62, 68, Look::face, 0, 0, 0},
    {"Char1_sml", 62, 68, Look::face, 0, 0, 1},
    {"Char2_sml", 62, 68, Look::face, 0, 0, 2},
    {"Car_place", 84, 69, Look::window, windowBody},
    {"hatch", 84, 69, Look::car},
    {"limo", 84, 69, Look::car},
    {"sedan", 84, 69, Look::car},
    {"compact", 84, 69, Look::car},
    {"offroad", 84, 69, Look::car},
    {"roadster", 84, 69, Look::car},
    {"micro", 84, 69, Look::car},
    {"Char_Select", 385, 257, Look::window, windowBody},
    {"Char0", 93, 102, Look::face, 0, 0, 0},
    {"Char0_on", 93, 102, Look::face, 0, 0, 0},
    {"Char1", 93, 102, Look::face, 0, 0, 1},
    {"Char1_on", 93, 102, Look::face, 0, 0, 1},
    {"Char2", 93, 102, Look::face, 0, 0, 2},
    {"Char2_on", 93, 102, Look::face, 0, 0, 2},
    {"Car_Name_tab", 356, 49, Look::window, 0x2c3848},
    // The garage's money box overlaps the button's last 37 pixels.
    {"Main_Menu_Button", 287, 64, Look::label, menuFace, 0, 0, u"В главное меню", 244},
    {"Main_Menu_Button_on", 287, 64, Look::label, menuFace, 0, 0, u"В главное меню", 244},
    {"right_button", 224, 41, Look::button, goFace},
    {"right_button_on", 224, 41, Look::button, goFace},
    {"Snos_Car", 231, 83, Look::callout, 0, 0, 0, u"Выберите машину кнопками слева"},
    {"Bottom_Cash_info", 263, 52, Look::window, moneyBody},
    {"Snos_Player_Money", 156, 76, Look::callout, 0, 0, 0, u"Ваши деньги"},
    {"Top_Car_cost_info", 255, 63, Look::window, moneyBody},
    {"Snos_Price", 236, 128, Look::callout, 0, 0, 0, u"Цена выбранной машины"},
    // The fuel gauge, 17 x 149 at (154, 16), empties from its top.
    {"Repair_Window", 205, 343, Look::window, windowBody, 0, 0, nullptr, 0, {152, 14, 21, 153}},
    {"Right_small_arrow", 27, 36, Look::arrowRight, arrowFill},
    {"Right_small_arrow_on", 27, 36, Look::arrowRight, arrowFill},
    {"Left_small_arrow", 27, 36, Look::arrowLeft, arrowFill},
    {"Left_small_arrow_on", 27, 36, Look::arrowLeft, arrowFill},
    {"Ok_button", 63, 31, Look::label, goFace, 0, 0, u"OK"},
    {"Ok_button_on", 63, 31, Look::label, goFace, 0, 0, u"OK"},
    {"Repair_Tools", 59, 61, Look::label, 0x6a4a30, 0, 0, u"Ремонт"},
    {"Fuel_green_bar", 17, 149, Look::bar, 0x2a8a30, 0x60e060},
    {"Fuel_barrel_Big", 197, 164, Look::drum, 0xb03020},
    {"Text_Window", 303, 404, Look::window, windowBody},
    {"Fuel_barrel_Big_Mask", 98, 112, Look::bar, 0xc07018, 0xf0b040},
    {"Fuel_barrel_small", 80, 80, Look::drum, 0xb03020},
    {"Arrow_Right_FuelSt", 47, 56, Look::arrowRight, arrowFill},
    {"Arrow_Right_FuelSt_on", 47, 56, Look::arrowRight, arrowFill},
    {"Arrow_Left_FuelSt", 47, 56, Look::arrowLeft, arrowFill},
    {"Arrow_Left_FuelSt_on", 47, 56, Look::arrowLeft, arrowFill},
    {"Center_FuelSt_but", 94, 31, Look::button, goFace},
    {"Center_FuelSt_but_on", 94, 31, Look::button, goFace},
    {"repair", 100, 100, Look::label, 0x6a4a30, 0, 0, u"В гараж"},
    {"petrol", 100, 100, Look::label, 0x8a3020, 0, 0, u"На АЗС"},
    {"Left_Menu_Button", 114, 35, Look::button, goFace},
    {"Left_Menu_Button_on", 114, 35, Look::button, goFace},
    {"Right_Menu_Button", 114, 35, Look::button, 0x7a3430},
    {"Right_Menu_Button_on", 114, 35, Look::button, 0x7a3430},
    {"GPS", 304, 232, Look::window, 0x1c2a22},
    {"window_text__Sp_gear", 295, 89, Look::window, windowBody},
    {"Speed Gear", 195, 174, Look::dial},
    {"Snos_Fuel", 281, 176, Look::callout, 0, 0, 0,
     u"Бензин кончается — заправьтесь на АЗС, иначе вызовут эвакуатор"},
    {"Snos_GAI", 176, 124, Look::callout, 0, 0, 0, u"Внимание ГАИ: нарушайте реже"},
    {"AntiRadar_obj", 128, 45, Look::window, windowBody},
    {"Snos_Radar", 188, 92, Look::callout, 0, 0, 0, u"Полоса растёт, когда ГАИ видит нарушения"},
    {"AntiRadar_indicator", 128, 45, Look::bar, 0x2040c0, 0xd02020},
    {"Damage_Mirror", 92, 90, Look::window, 0x3a4048},
    {"Snos_Damage", 395, 110, Look::callout, 0, 0, 0,
     u"Машина повреждена: отремонтируйте её в гараже"},
    {"Snos_Critical_Damage", 344, 194, Look::callout, 0, 0, 0,
     u"Машина почти разбита! Срочно в гараж"},
    {"window_text_top_bar", 428, 46, Look::window, windowBody},
    {"Top_Bar", 622, 45, Look::window, 0x182028},
    {"Top_Bar_Axelleration", 622, 45, Look::bar, 0xd02020, 0xf06030},
    {"Snos_Speed", 296, 104, Look::callout, 0, 0, 0, u"Красная полоса — превышение скорости"},
    {"Police_Attention1", 85, 45, Look::bar, 0x2040c0, 0xd02020, 1},
    {"Police_Attention2", 85, 45, Look::bar, 0x2040c0, 0xd02020, 2},
    {"Police_Attention3", 85, 45, Look::bar, 0x2040c0, 0xd02020, 3},
    {"Snos_PDD", 290, 111, Look::callout, 0, 0, 0, u"Нарушения ПДД: за них штрафует ГАИ"},
    {"Cash_Info", 240, 71, Look::window, moneyBody},
    {"Cash_Info_bottom_detail", 189, 73, Look::window, moneyBody},
    {"Snos_Time", 245, 94, Look::callout, 0, 0, 0, u"Время до конца заказа"},
    {"Red_Light", 47, 46, Look::lamp, 0xe02018},
    {"Red_Light_on", 47, 46, Look::lamp, 0xe02018},
    {"Yellow_Light", 47, 47, Look::lamp, 0xe8c018},
    {"Yellow_Light_on", 47, 47, Look::lamp, 0xe8c018},
    {"Green_Light", 47, 48, Look::lamp, 0x20c848},
    {"Green_Light_on", 47, 48, Look::lamp, 0x20c848},
};

// The suffix alone decides this, and something must stand before it: a name that is just "_on" is
// not lit.
bool isLit(const std::string& name) {
    return name.size() > 3 && name.compare(name.size() - 3, 3, "_on") == 0;
}

// Throws rather than drawing a substitute, so a Look::car row has to change together with the name
// of its sample car.
const SampleCar& carNamed(const std::string& name) {
    for (const SampleCar& car : sampleCars())
        if (car.name == name) return car;
    throw Base::Errors::Simple("The skin has a picture of \"" + name +
                               "\", which is no sample car");
}

// Returns a function from a texel's place within the element to its colour; nothing is drawn until
// paint calls it for each texel. Rows with equal sizes and looks differ only by colour, text,
// number or the lit suffix.
SkinPainter painterOf(const ElementSize& element) {
    const int32_t w = element.width, h = element.height;
    const bool lit = isLit(element.name);
    // A lit button is the same, lighter.
    const uint32_t face = lit ? scaled(opaque(element.colour), 1.45f) : opaque(element.colour);
    switch (element.look) {
        case Look::window: {
            const SkinPainter window = windowPainter(w, h, opaque(element.colour));
            // A width of 0, the default of a row that names no well, leaves the window plain.
            const auto& [left, top, width, height] = element.well;
            return width > 0 ? withWell(window, left, top, width, height) : window;
        }
        case Look::button:
            return buttonPainter(w, h, face);
        case Look::label:
            // The label is laid out at the painted width, not the element's, so that the caption
            // fits in the part that stays visible. Main_Menu_Button is 287 wide and painted to
            // 244, which leaves 43 texels: the 37 under the money box and 6 more.
            return element.painted > 0
                       ? leftPart(labelPainter(element.painted, h, face, element.text),
                                  element.painted)
                       : labelPainter(w, h, face, element.text);
        case Look::arrowLeft:
        case Look::arrowRight:
            // The factor comes on top of the one already in face: a lit arrow asks for 1.45 * 1.2
            // = 1.74 times its colour, a plain one for 0.8 times.
            return arrowPainter(w, h, element.look == Look::arrowRight,
                                lit ? scaled(face, 1.2f) : scaled(face, 0.8f));
        case Look::lamp:
            // Takes the plain colour and the lit flag instead of face, so the 1.45 above does not
            // apply to lamps.
            return lampPainter(w, h, element.colour, lit);
        case Look::bar:
            return barPainter(w, h, element.colour, element.last, element.number);
        case Look::dial:
            return dialPainter(w, h);
        case Look::drum:
            return drumPainter(w, h, element.colour);
        case Look::face:
            return facePainter(w, h, element.number, lit);
        case Look::car:
            return carSidePainter(w, h, carNamed(element.name));
        case Look::callout:
            return calloutPainter(w, h, element.text);
        case Look::skyline:
            return skylinePainter(h);
    }
    // Reached only by a look that has no case above, so a new Look needs its case here.
    throw Base::Errors::Simple("The skin element \"" + std::string(element.name) +
                               "\" has no look");
}

// The element's picture, its outer texels repeated one texel on into the gap around it, so that
// a stretched element filters its own edge, not the empty gap.
void paint(SkinAtlas& atlas, const Formats::SkinElementDesc& element, const SkinPainter& painter) {
    // The casts lose nothing: buildSkin fills these floats from whole texel counts.
    const int32_t x0 = int32_t(element.x), y0 = int32_t(element.y);
    const int32_t w = int32_t(element.width), h = int32_t(element.height);
    for (int32_t y = -1; y <= h; ++y)
        for (int32_t x = -1; x <= w; ++x) {
            // Elements at the page's left or top edge have no texel before them, and one may end
            // exactly at the right or bottom edge, so the border that falls outside is skipped.
            if (x0 + x < 0 || y0 + y < 0 || x0 + x >= atlas.width || y0 + y >= atlas.height)
                continue;
            // Clamping makes the border: for an element 17 wide, x = -1 takes column 0 and x = 17
            // takes column 16. Each of two neighbours fills one texel of the gap of 2 between
            // them, so neither overwrites the other.
            atlas.texels[size_t(y0 + y) * size_t(atlas.width) + size_t(x0 + x)] =
                painter(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
        }
}

// Shelves of elements, tallest first, on as many pages as they need.
SampleSkin buildSkin() {
    std::vector<ElementSize> order(std::begin(elementSizes), std::end(elementSizes));
    // Falling heights mean that the first element of a shelf is its tallest, so whatever follows
    // on the shelf fits if the first did. Being stable, the sort keeps rows of equal height in
    // table order, and the layout is the same on every run.
    std::stable_sort(order.begin(), order.end(), [](const ElementSize& a, const ElementSize& b) {
        return a.height > b.height;
    });
    SampleSkin skin;
    // One entry per page: the lowest texel row its elements reach, used for trimming below.
    std::vector<int32_t> usedHeights;
    int32_t x = 0, y = 0, shelfHeight = 0;
    for (const ElementSize& size : order) {
        // Starts a new shelf. With the present table, Text_Window (303 x 404) and Main_Background
        // (512 x 384) fill the first one; Big_Window would end at 819 + 512 = 1331, so it opens a
        // shelf at y = 404 + 2 = 406.
        if (skin.atlases.empty() || x + size.width > atlasSize) {
            y += shelfHeight + gap;
            x = 0;
            shelfHeight = 0;
        }
        // Starts a new page when the shelf does not fit. After the shelf at 406, Repair_Window
        // would stand at y = 406 + 384 + 2 = 792 and end at 1135, past 1024, so it opens the
        // second page. The first element also comes through here, and the reset below drops the
        // gap just added to y.
        if (skin.atlases.empty() || y + size.height > atlasSize) {
            skin.atlases.push_back({"gui\\skin" + std::to_string(skin.atlases.size()), atlasSize,
                                    atlasSize, {}});
            usedHeights.push_back(0);
            x = y = shelfHeight = 0;
        }
        // The page is recorded by name, not by pointer or index; the painting loop matches on it.
        skin.elements.push_back({size.name, skin.atlases.back().name, float(x), float(y),
                                 float(size.width), float(size.height)});
        usedHeights.back() = std::max(usedHeights.back(), y + size.height);
        x += size.width + gap;
        shelfHeight = std::max(shelfHeight, size.height);
    }
    for (size_t page = 0; page < skin.atlases.size(); ++page) {
        // A page reaching down to 300 shrinks from 1024 to 512 and stops, as 256 would cut it. The
        // loop ends because a page is opened only for an element, so its used height is above 0.
        // The texels are allocated only after this, since their number depends on the final
        // height.
        SkinAtlas& atlas = skin.atlases[page];
        // Heights stay powers of two for the devices that want them.
        while (atlas.height / 2 >= usedHeights[page]) atlas.height /= 2;
        atlas.texels.assign(size_t(atlas.width) * size_t(atlas.height), 0);
    }
    for (const Formats::SkinElementDesc& element : skin.elements) {
        // Always found, because every element was made from a row of the table.
        const auto look = std::find_if(std::begin(elementSizes), std::end(elementSizes),
                                       [&](const ElementSize& e) { return e.name == element.name; });
        for (SkinAtlas& atlas : skin.atlases)
            if (atlas.name == element.texture) paint(atlas, element, painterOf(*look));
    }
    // The table in the screens' order.
    std::vector<Formats::SkinElementDesc> ordered;
    // Packing left the elements sorted by height. A name listed twice in the table would be added
    // four times here, twice for each of its rows.
    for (const ElementSize& size : elementSizes)
        for (const Formats::SkinElementDesc& element : skin.elements)
            if (element.name == size.name) ordered.push_back(element);
    skin.elements = std::move(ordered);
    return skin;
}

}  // namespace

// Built at the first call and kept until the program ends, so references to its pages and elements
// stay valid. If building throws, the next call tries again.
const SampleSkin& sampleSkin() {
    static const SampleSkin skin = buildSkin();
    return skin;
}

// Encodes the page as a single level, four bytes per texel.
Formats::Bytes argbAtx(const SkinAtlas& atlas) {
    std::vector<uint8_t> level(atlas.texels.size() * 4);
    for (size_t i = 0; i < atlas.texels.size(); ++i) {
        const uint32_t texel = atlas.texels[i];
        // Lowest byte first, whatever the byte order of the machine: 0xff345478 is stored as 78 54
        // 34 ff.
        const uint8_t bytes[4] = {uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16),
                                  uint8_t(texel >> 24)};
        std::memcpy(&level[4 * i], bytes, 4);
    }
    const Formats::AtxHeader header{0, atlas.width, atlas.height, 3, 1, 1};
    return Formats::encodeAtx(header, {level});
}

// Encodes at once, for a page that need not belong to the sample skin.
void addArgbImage(Formats::PackWriter& pack, const SkinAtlas& atlas) {
    addImageEntry(pack, atlas.name, argbAtx(atlas));
}

// Hands over a function instead of the bytes, so a page is encoded only when addSampleImage calls
// it. The atlas it refers to lives in the shared skin and outlasts the call.
void addSkinImages(Formats::PackWriter& pack) {
    for (const SkinAtlas& atlas : sampleSkin().atlases)
        addSampleImage(pack, atlas.name, [&] { return argbAtx(atlas); });
}

}  // namespace Builder
