// The screens of the driving view: the overlay over the 3D view, the order briefing, the text
// window and the loading hint.
#include "ui/ScreenRow.h"

namespace Screens {

namespace {

using Windows = Game::Windows;

// The top bar is centred in the space right of the 240-pixel money box.
constexpr Coord C = (W - 990) * 0.5f;
// Equals C + 742, because (W - 926) / 2 is C + 32. A mark 85 wide thus ends at C + 827, inside the
// top bar, which runs from C + 240 to C + 862.
constexpr Coord policeMarkX = (W - 926) * 0.5f + 710;

// Children of the "char" panel, placed from its corner. They may reach past its 200 by 100 box, as
// Snos_Time does, ending at x 295 and y 194. The name text_money occurs in the overlay as well, so
// the name alone does not tell the two texts apart.
constexpr Row timerBox[] = {
    {.kind = Kind::image, .name = "time", .y = 42, .width = 189, .height = 73,
     .element = "Cash_Info_bottom_detail"},
    {.kind = Kind::text, .name = "text_time", .x = 14, .y = 78, .width = 84, .height = 30,
     .text = u"1234", .textHeight = 28, .layout = 1},
    {.kind = Kind::image, .name = "Snos_Time", .x = 50, .y = 100, .width = 245, .height = 94,
     .element = "Snos_Time", .hidden = true},
    {.kind = Kind::text, .name = "text_money", .x = 18, .y = 54, .width = 37, .height = 20,
     .text = u"1:30", .textHeight = 16, .layout = 1},
};

// Each lamp's frame, then its lit lamp over it.
constexpr Row trafficLight[] = {
    {.kind = Kind::image, .width = 47, .height = 46, .element = "Red_Light"},
    {.kind = Kind::image, .name = "red", .width = 47, .height = 46, .element = "Red_Light_on"},
    {.kind = Kind::image, .y = 46, .width = 47, .height = 47, .element = "Yellow_Light"},
    {.kind = Kind::image, .name = "yellow", .y = 46, .width = 47, .height = 47,
     .element = "Yellow_Light_on"},
    {.kind = Kind::image, .y = 93, .width = 47, .height = 48, .element = "Green_Light"},
    {.kind = Kind::image, .name = "green", .y = 93, .width = 47, .height = 48,
     .element = "Green_Light_on"},
};

// Comes first in the table of each small window, so that the rows after it lie on top. At 303 by
// 404 it is slightly larger than the 300 by 400 panels of the order and info windows.
constexpr Row textWindow = {.kind = Kind::image, .width = 303, .height = 404,
                            .element = "Text_Window", .frontOff = true};

// A fixed caption: it gets no name, unlike the rows whose text is replaced later.
constexpr Row label(float x, float y, float width, float height, const char16_t* text,
                    float textHeight, int32_t layout = 0) {
    return {.kind = Kind::text, .x = x, .y = y, .width = width, .height = height, .text = text,
            .textHeight = textHeight, .layout = layout};
}

// A figure of the results, right-aligned, "1234" until the flow writes it.
constexpr Row figure(const char* name, float y, float height, float textHeight) {
    // x stays 0, so the right edge is 256 and leaves 47 of the window's 303 pixels free, the same
    // margin the labels keep on the left.
    return {.kind = Kind::text, .name = name, .y = y, .width = 256, .height = height,
            .text = u"1234", .textHeight = textHeight, .layout = 2};
}

// Each figure shares its y with the label before it: the label starts at 47 and the figure is
// flush right on the same line. The figure named "time" stands beside the caption for money; the
// two times themselves are baseTime and actualTime.
constexpr Row results[] = {
    textWindow,
    label(0, 31, 303, 70, u"Статистика заезда", 25, 1),
    label(47, 70, 300, 30, u"базовая ставка", 25),
    figure("baseMoney", 70, 30, 25),
    label(0, 110, 303, 40, u"БОНУСЫ", 30, 1),
    label(47, 140, 303, 30, u"Скорость", 30),
    figure("speed", 140, 30, 30),
    label(47, 170, 304, 30, u"Дрифт", 30),
    figure("drift", 170, 30, 30),
    label(47, 215, 303, 40, u"Ускоренная доставка", 20),
    label(47, 240, 303, 30, u"базовое время", 25),
    figure("baseTime", 240, 30, 25),
    label(47, 270, 303, 30, u"итоговое время", 25),
    figure("actualTime", 270, 30, 25),
    label(47, 300, 303, 30, u"денег", 30),
    figure("time", 300, 30, 30),
    label(47, 340, 300, 40, u"ИТОГ", 40),
    figure("result", 340, 40, 40),
};

// Spans 47 to 252 across and 31 to 376 down, which keeps the text inside the 303 by 404 window.
constexpr Row bodyText = {.kind = Kind::text, .name = "text", .x = 47, .y = 31, .width = 205,
                          .height = 345, .textHeight = 30};

// The text has the same box as bodyText but is named "result", so a change to one box must be
// repeated in the other to keep the windows alike.
constexpr Row fine[] = {
    textWindow,
    {.kind = Kind::text, .name = "result", .x = 47, .y = 31, .width = 205, .height = 345,
     .textHeight = 30},
};

// The name serves as the skin element too, so it must match the skin's spelling exactly:
// getSkinElement answers an unknown name with the default element. Hints start hidden.
constexpr Row hint(const char* name, Coord x, Coord y, float width, float height,
                   bool tiled = false) {
    return {.kind = Kind::image, .name = name, .x = x, .y = y, .width = width, .height = height,
            .element = name, .hidden = true, .tiled = tiled};
}

// The marks share one place at the top edge, so showing a second one lays it over the first.
constexpr Row policeMark(const char* name, const char* element) {
    return {.kind = Kind::image, .name = name, .x = policeMarkX, .width = 85, .height = 45,
            .element = element, .hidden = true};
}

// Later rows lie over earlier ones, so each backing comes before its text and Top_Bar before
// speedLimit. Offsets from W and H tie rows to the right and bottom edges: the traffic light ends
// at H - 174, exactly where the Speed Gear picture begins. The 990 in C is 240 + 622 + 128, which
// centres the top bar between the money box and the 128-pixel AntiRadar pictures. The pdd text
// starts at C + 301, 8 pixels inside its backing, and both end at C + 721.
constexpr Row overlay[] = {
    {.kind = Kind::image, .name = "GPS", .y = H - 232, .width = 304, .height = 232,
     .element = "GPS"},
    {.kind = Kind::image, .name = "task_back", .x = W - 399, .y = H - 100, .width = 295,
     .height = 89, .element = "window_text__Sp_gear", .hidden = true},
    {.kind = Kind::text, .name = "task", .x = W - 385, .y = H - 95, .width = 180, .height = 60,
     .textHeight = 20, .layout = 1},
    {.kind = Kind::image, .x = W - 195, .y = H - 174, .width = 195, .height = 174,
     .element = "Speed Gear"},
    {.kind = Kind::text, .name = "gear", .x = W - 145, .y = H - 78, .width = 80, .height = 30,
     .text = u"1234", .textHeight = 20},
    hint("Snos_Fuel", W - 285, H - 238, 281, 176),
    hint("Snos_GAI", 100, H - 300, 176, 124),
    {.kind = Kind::text, .name = "speed", .x = W - 150, .y = H - 65, .width = 50, .height = 30,
     .text = u"1234", .textHeight = 30, .layout = 2},
    {.kind = Kind::panel, .name = "char", .width = 200, .height = 100, .children = timerBox},
    {.kind = Kind::image, .x = W - 128, .width = 128, .height = 45, .element = "AntiRadar_obj"},
    hint("Snos_Radar", W - 255, 33, 188, 92),
    {.kind = Kind::image, .name = "gai", .x = W - 128, .width = 128, .height = 45,
     .element = "AntiRadar_indicator", .tiled = true},
    {.kind = Kind::image, .name = "damage_back", .x = W - 92, .y = 50, .width = 92,
     .height = 90, .element = "Damage_Mirror"},
    hint("Snos_Damage", W - 482, 110, 395, 110),
    hint("Snos_Critical_Damage", W - 380, 132, 344, 194),
    {.kind = Kind::image, .name = "pdd_back", .x = C + 293, .y = 22, .width = 428, .height = 46,
     .element = "window_text_top_bar", .hidden = true},
    {.kind = Kind::image, .x = 240 + C, .width = 622, .height = 45, .element = "Top_Bar"},
    {.kind = Kind::image, .name = "speedLimit", .x = 240 + C, .width = 622, .height = 45,
     .element = "Top_Bar_Axelleration", .tiled = true},
    hint("Snos_Speed", C + 220, 30, 296, 104, true),
    {.kind = Kind::text, .name = "pdd", .x = 240 + (W - 868) * 0.5f, .y = 20, .width = 420,
     .height = 30, .textHeight = 30, .layout = 1},
    policeMark("ruleCount0", "Police_Attention1"),
    policeMark("ruleCount1", "Police_Attention2"),
    policeMark("ruleCount2", "Police_Attention3"),
    hint("Snos_PDD", (W - 926) * 0.5f + 455, 40, 290, 111),
    {.kind = Kind::image, .width = 240, .height = 71, .element = "Cash_Info"},
    {.kind = Kind::text, .name = "text_money", .x = 98, .y = 31, .width = 96, .height = 35,
     .text = u"1234", .textHeight = 30, .layout = 1},
    {.kind = Kind::panel, .name = "trafficLight", .x = W - 47, .y = H - 318, .width = 47,
     .height = 144, .window = &Windows::lightIndicator, .children = trafficLight},
    // Visible as built, until the flow hides it.
    {.kind = Kind::panel, .x = (W - 303) * 0.5f, .y = (H - 404) * 0.5f, .width = 303,
     .height = 404, .window = &Windows::resultsWindow, .children = results},
    {.kind = Kind::panel, .x = (W - 300) * 0.5f, .y = (H - 400) * 0.5f, .width = 303,
     .height = 404, .hidden = true, .window = &Windows::fineWindow, .children = fine},
};

// Rows are placed 20 pixels apart while each box is 35 high. The boxes overlap, but 20-pixel text
// does not as long as a name stays on one line.
constexpr Row destination(const char* name, float y, const char16_t* place) {
    return {.kind = Kind::text, .name = name, .x = 37, .y = y, .width = 300, .height = 35,
            .text = place, .textHeight = 20};
}

// Both buttons call Game::onTaskClick and differ there by tag, 1 for yes and 2 for no. They sit a
// pixel apart: yes covers 37 to 151 and no starts at 152. The fare and the time both end at x 288,
// and the destinations run from y 131 to 286, clear of the buttons at 342.
constexpr Row task[] = {
    textWindow,
    {.kind = Kind::text, .name = "text", .x = 37, .y = 31, .width = 165, .height = 120,
     .text = u"доставить до любого тусовочного места не нарушая правила дорожного движения",
     .textHeight = 20},
    // Flush right in the room beside the order, wide enough for the largest fare, 89991, and
    // the longest time, 999:59.
    {.kind = Kind::text, .name = "money", .x = 198, .y = 31, .width = 90, .height = 30,
     .text = u"1234", .textHeight = 30, .layout = 2},
    {.kind = Kind::text, .name = "time", .x = 198, .y = 61, .width = 90, .height = 61,
     .text = u"1:12", .textHeight = 30, .layout = 2},
    destination("text0", 131, u"вокзал"),
    destination("text1", 151, u"рынок"),
    destination("text2", 171, u"центральный парк"),
    destination("text3", 191, u"стадион"),
    destination("text4", 211, u"театр"),
    destination("text5", 231, u"больница"),
    destination("text6", 251, u"аэропорт"),
    {.kind = Kind::button, .name = "no", .x = 152, .y = 342, .width = 114, .height = 35,
     .images = litWhenPressed("Right_Menu_Button", "Right_Menu_Button_on"),
     .text = u"Нет", .tag = 2, .handler = &Game::onTaskClick},
    {.kind = Kind::button, .name = "yes", .x = 37, .y = 342, .width = 114, .height = 35,
     .images = litWhenPressed("Left_Menu_Button", "Left_Menu_Button_on"),
     .text = u"Да", .tag = 1, .handler = &Game::onTaskClick},
};

// The text row is named "text", as in the order window and startInfo, so it has to be looked up
// within its own window.
constexpr Row info[] = {textWindow, bodyText};

// Covers the whole screen. Taking 128 off both sizes matches the 64-pixel start and leaves an
// equal margin on all sides.
constexpr Row startInfo[] = {
    {.kind = Kind::image, .width = W, .height = H, .element = "Big_Window", .frontOff = true},
    {.kind = Kind::text, .name = "text", .x = 64, .y = 64, .width = W - 128, .height = H - 128,
     .textHeight = 60, .layout = 1},
};

// The top-level trees of this view, each tied to its own member of Windows. The overlay and
// startInfo fill W by H, while the order and info panels are centred as 300 by 400.
constexpr Row screens[] = {
    {.kind = Kind::panel, .name = "game", .width = W, .height = H, .window = &Windows::overlay,
     .children = overlay},
    {.kind = Kind::panel, .name = "task", .x = (W - 300) * 0.5f, .y = (H - 400) * 0.5f,
     .width = 300, .height = 400, .window = &Windows::taskWindow, .children = task},
    {.kind = Kind::panel, .name = "info", .x = (W - 300) * 0.5f, .y = (H - 400) * 0.5f,
     .width = 300, .height = 400, .window = &Windows::infoWindow, .children = info},
    {.kind = Kind::panel, .name = "startInfo", .width = W, .height = H,
     .window = &Windows::startInfoWindow, .children = startInfo},
};

}  // namespace

// The span points at a constant table with static lifetime, so it stays valid and callers need no
// copy.
std::span<const Row> drivingScreens() {
    return screens;
}

}  // namespace Screens
