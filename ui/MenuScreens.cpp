// The screens outside the driving view: the main menu with its load/save and character windows,
// the garage with its repair panel, the filling station and the towing prompt.
#include "ui/ScreenRow.h"

namespace Screens {

namespace {

using Windows = Game::Windows;

// A portrait: lit at rest, plain pressed and under the mouse.
constexpr ButtonImages portrait(const char* lit, const char* plain) {
    // The fourth image repeats the resting one, so a portrait needs two skin elements.
    return {lit, plain, plain, lit};
}

// One button of the left column. On a 768 high screen button 0 starts at 328 and button 5 ends at
// 712. The index is also the tag by which onMainMenuClick tells the buttons apart, so reordering
// the captions changes what each one does.
constexpr Row menuButton(int32_t i, const char16_t* caption, bool disabled = false) {
    // Only the pointers to the literals leave the function, and literals live as long as the
    // program. An index past the end fails to compile where the row is a constant.
    const char* const names[] = {"0", "1", "2", "3", "4", "5"};
    return {.kind = Kind::button, .name = names[i], .x = 0, .y = H - 440 + 64.0f * float(i),
            .width = 212, .height = 64, .images = restAndLit("Menu_Button", "Menu_Button_on"),
            .text = caption, .textHeight = 30, .disabled = disabled, .tag = i,
            .handler = &Game::onMainMenuClick};
}

// One car picture of a saved game's preview. All seven share the same rectangle and differ in name
// and element, so they lie on top of one another.
constexpr Row slotCar(int32_t i, const char* element) {
    const char* const names[] = {"0", "1", "2", "3", "4", "5", "6"};
    return {.kind = Kind::image, .name = names[i], .x = 65, .y = 0, .width = 84, .height = 69,
            .element = element};
}

// As with the cars, no position is given, so the three characters share one place.
constexpr Row slotCharacter(const char* name, const char* element) {
    return {.kind = Kind::image, .name = name, .width = 62, .height = 68, .element = element};
}

// What the "info" panel of the load/save window holds. The pictures that may change have names to
// be found by; the backing images have none. The backing for characters and the one for cars each
// come before the pictures that share their place.
constexpr Row slotPreview[] = {
    {.kind = Kind::image, .y = 100, .width = 108, .height = 30, .element = "money_place",
     .frontOff = true},
    {.kind = Kind::text, .name = "desc_money", .x = 15, .y = 102, .width = 80, .height = 25,
     .textHeight = 25, .layout = 1},
    {.kind = Kind::image, .width = 62, .height = 69, .element = "Char_place"},
    slotCharacter("char0", "Char0_sml"),
    slotCharacter("char1", "Char1_sml"),
    slotCharacter("char2", "Char2_sml"),
    {.kind = Kind::image, .x = 65, .width = 84, .height = 69, .element = "Car_place"},
    slotCar(0, "hatch"),
    slotCar(1, "limo"),
    slotCar(2, "sedan"),
    slotCar(3, "compact"),
    slotCar(4, "offroad"),
    slotCar(5, "roadster"),
    slotCar(6, "micro"),
};

// The preview starts hidden beside the list. The list itself is 240 high, which makes each row 30.
// Its caption, "empty" in Russian, and its handler are given to all eight rows, and a row's tag is
// its index, so onSlotClick receives the slot number from 0 to 7.
constexpr Row loadSave[] = {
    {.kind = Kind::image, .width = 428, .height = 377, .element = "Save_Load_Window",
     .frontOff = true},
    {.kind = Kind::text, .name = "title", .y = 5, .width = 400, .height = 40, .textHeight = 40,
     .layout = 1},
    {.kind = Kind::panel, .name = "info", .x = 220, .y = 55, .width = 280, .height = 300,
     .hidden = true, .children = slotPreview},
    // Eight rows of an eighth of its height each.
    {.kind = Kind::list, .name = "loadSave", .x = 20, .y = 50, .width = 120, .height = 240,
     .text = u"пусто", .handler = &Game::onSlotClick},
};

// The tag is the character's number, in the numbering that characterPlaylist also uses.
// portraitHover additionally links the mouse-overs to Game::onCharacterHover.
constexpr Row characterButton(float x, int32_t i, const char* lit, const char* plain) {
    return {.kind = Kind::button, .x = x, .y = 15, .width = 93, .height = 102,
            .images = portrait(lit, plain), .tag = i, .handler = &Game::onCharacterClick,
            .portraitHover = true};
}

// The "name" text spans the window's full width below the portraits and starts without a caption.
constexpr Row characters[] = {
    {.kind = Kind::image, .width = 385, .height = 257, .element = "Char_Select", .frontOff = true},
    characterButton(38, 0, "Char0_on", "Char0"),
    characterButton(150, 1, "Char1_on", "Char1"),
    characterButton(261, 2, "Char2_on", "Char2"),
    {.kind = Kind::text, .name = "name", .y = 150, .width = 385, .height = 100, .textHeight = 80,
     .layout = 1},
};

// The captions read back, load, save, new, credits and exit. Back and save start disabled. Both
// windows start hidden at x 220, just clear of the 212 wide buttons, and are recorded in
// Game::Windows, through which the game can reach them.
constexpr Row mainMenu[] = {
    {.kind = Kind::image, .width = W, .height = H, .element = "Main_Background", .frontOff = true},
    menuButton(0, u"назад", true),
    menuButton(1, u"загрузить"),
    menuButton(2, u"сохранить", true),
    menuButton(3, u"новая"),
    menuButton(4, u"авторы"),
    menuButton(5, u"выход"),
    {.kind = Kind::panel, .x = 220, .y = H - 500, .width = 428, .height = 377, .hidden = true,
     .window = &Windows::loadSaveWindow, .children = loadSave},
    {.kind = Kind::panel, .x = 220, .y = H - 430, .width = 385, .height = 257, .hidden = true,
     .window = &Windows::newGameWindow, .children = characters},
};

// One car of the garage's column. With seven buttons it starts higher than the main menu's, at 264
// on a 768 high screen, and ends at the same 712. Tags 0 to 6 are the cars; the button back to the
// menu continues with 7 on the same handler.
constexpr Row carButton(int32_t i, const char16_t* caption) {
    const char* const names[] = {"0", "1", "2", "3", "4", "5", "6"};
    return {.kind = Kind::button, .name = names[i], .y = H - 504 + 64.0f * float(i),
            .width = 212, .height = 64, .images = restAndLit("Menu_Button", "Menu_Button_on"),
            .text = caption, .textHeight = 30, .tag = i, .handler = &Game::onGarageClick};
}

// Shared by the panel's three buttons, which differ in their tags: 0 for more, 1 for less, 2 for
// apply.
constexpr ClickHandler repairClick = &Game::onRepairClick;

// Positions count from the panel's corner, so the panel can be moved in the garage table alone.
// The two arrows repeat while apply does not. The texts given here are only starting captions.
// There are two sets of pictures, "damage_back" for repairs and "fuel_back" with the tiled
// "levelF" for fuel, and neither starts hidden.
constexpr Row repair[] = {
    {.kind = Kind::image, .width = 205, .height = 343, .element = "Repair_Window",
     .frontOff = true},
    {.kind = Kind::text, .name = "text_money", .x = 105, .y = 190, .width = 60, .height = 30,
     .text = u"1234", .textHeight = 30, .layout = 1},
    {.kind = Kind::text, .name = "text", .x = 113, .y = 230, .width = 70, .height = 30,
     .text = u"80%", .textHeight = 20},
    {.kind = Kind::button, .name = "more", .x = 162, .y = 222, .width = 27, .height = 36,
     .images = restAndLit("Right_small_arrow", "Right_small_arrow_on"), .autoRepeat = true,
     .tag = 0, .handler = repairClick},
    {.kind = Kind::button, .name = "less", .x = 81, .y = 222, .width = 27, .height = 36,
     .images = restAndLit("Left_small_arrow", "Left_small_arrow_on"), .autoRepeat = true,
     .tag = 1, .handler = repairClick},
    {.kind = Kind::button, .name = "apply", .x = 70, .y = 280, .width = 63, .height = 31,
     .images = restAndLit("Ok_button", "Ok_button_on"), .tag = 2, .handler = repairClick},
    {.kind = Kind::image, .name = "damage_back", .x = 20, .y = 195, .width = 59, .height = 61,
     .element = "Repair_Tools"},
    {.kind = Kind::text, .name = "text_max", .x = 119, .y = 9, .width = 70, .height = 30,
     .text = u"10L", .textHeight = 30},
    {.kind = Kind::image, .name = "levelF", .x = 154, .y = 16, .width = 17, .height = 149,
     .element = "Fuel_green_bar", .tiled = true},
    {.kind = Kind::image, .name = "fuel_back", .x = 15, .y = 60, .width = 118, .height = 98,
     .element = "Fuel_barrel_Big"},
};

// Most places are reckoned from the right or bottom edge, so they follow the screen's size: on
// 1024 x 768 the repair panel sits at x 819 and touches the right edge. The car's name is inset by
// 20 on both sides of its 356 wide tab. The three "Snos" pictures and the "gameOver" text start
// hidden. The play button has a handler of its own, so it needs no tag, and it is recorded in
// Game::Windows although it is a single button.
constexpr Row garage[] = {
    carButton(0, u"Хэтчбек"),
    carButton(1, u"Лимузин"),
    carButton(2, u"Седан"),
    carButton(3, u"Компакт"),
    carButton(4, u"Вездеход"),
    carButton(5, u"Родстер"),
    carButton(6, u"Малютка"),
    {.kind = Kind::image, .x = (W - 359) * 0.5f, .width = 356, .height = 49,
     .element = "Car_Name_tab"},
    {.kind = Kind::text, .name = "car_name", .x = (W - 359) * 0.5f + 20, .y = 3, .width = 316,
     .height = 40, .text = u"хэтчбек", .textHeight = 40, .layout = 1},
    {.kind = Kind::text, .name = "gameOver", .x = 0.5f * (W - 300), .y = 0.5f * (H - 40),
     .width = 300, .height = 40, .text = u"Игра Окончена", .textHeight = 40, .layout = 1,
     .hidden = true},
    // Back to the main menu.
    {.kind = Kind::button, .y = H - 64, .width = 287, .height = 64,
     .images = restAndLit("Main_Menu_Button", "Main_Menu_Button_on"), .tag = 7,
     .handler = &Game::onGarageClick},
    {.kind = Kind::button, .x = W - 224, .y = H - 43, .width = 224, .height = 41,
     .images = restAndLit("right_button", "right_button_on"), .text = u"        играть!",
     .textHeight = 30, .handler = &Game::onPlayClick, .window = &Windows::playButton},
    {.kind = Kind::image, .name = "Snos_Car", .x = W - 445, .y = H - 110, .width = 231,
     .height = 83, .element = "Snos_Car", .hidden = true},
    {.kind = Kind::image, .x = 250, .y = H - 52, .width = 263, .height = 52,
     .element = "Bottom_Cash_info"},
    {.kind = Kind::text, .name = "money", .x = 302, .y = H - 42, .width = 200, .height = 40,
     .text = u"14500", .textHeight = 40, .layout = 1},
    {.kind = Kind::image, .name = "Snos_Player_Money", .x = 397, .y = H - 122, .width = 156,
     .height = 76, .element = "Snos_Player_Money", .hidden = true},
    {.kind = Kind::image, .x = W - 305, .width = 255, .height = 63,
     .element = "Top_Car_cost_info"},
    {.kind = Kind::text, .name = "car_money", .x = W - 265, .y = 10, .width = 200, .height = 40,
     .text = u"14500", .textHeight = 40, .layout = 1},
    {.kind = Kind::image, .name = "Snos_Price", .x = W - 305, .y = 55, .width = 236,
     .height = 128, .element = "Snos_Price", .hidden = true},
    {.kind = Kind::panel, .name = "repair", .x = W - 205, .y = 360, .width = 205, .height = 343,
     .window = &Windows::repairPanel, .children = repair},
};

// The station's buttons use the same tags as the repair panel's: 0 more, 1 less, 2 apply.
constexpr ClickHandler fuelClick = &Game::onFuelClick;

// The tiled "level" picture, 98 x 112 at (120, 131), lies wholly inside the big barrel and comes
// after it in the table. As in the repair panel, only the arrows repeat, and the amounts shown are
// starting captions.
constexpr Row fuel[] = {
    {.kind = Kind::image, .width = 303, .height = 404, .element = "Text_Window", .frontOff = true},
    {.kind = Kind::image, .x = 53, .y = 120, .width = 197, .height = 164,
     .element = "Fuel_barrel_Big"},
    {.kind = Kind::image, .name = "level", .x = 120, .y = 131, .width = 98, .height = 112,
     .element = "Fuel_barrel_Big_Mask", .tiled = true},
    {.kind = Kind::image, .x = 193, .y = 25, .width = 80, .height = 80,
     .element = "Fuel_barrel_small"},
    {.kind = Kind::button, .name = "more", .x = 215, .y = 174, .width = 47, .height = 56,
     .images = litWhenPressed("Arrow_Right_FuelSt", "Arrow_Right_FuelSt_on"),
     .autoRepeat = true, .tag = 0, .handler = fuelClick},
    {.kind = Kind::button, .name = "less", .x = 41, .y = 174, .width = 47, .height = 56,
     .images = litWhenPressed("Arrow_Left_FuelSt", "Arrow_Left_FuelSt_on"), .autoRepeat = true,
     .tag = 1, .handler = fuelClick},
    {.kind = Kind::text, .name = "text", .x = 10, .y = 270, .width = 150, .height = 100,
     .text = u"12L", .textHeight = 60, .layout = 1},
    {.kind = Kind::text, .name = "text_money", .x = 140, .y = 270, .width = 150, .height = 100,
     .text = u"1234", .textHeight = 60, .layout = 1},
    {.kind = Kind::button, .name = "apply", .x = 104, .y = 345, .width = 94, .height = 31,
     .images = litWhenPressed("Center_FuelSt_but", "Center_FuelSt_but_on"), .text = u"залить",
     .textHeight = 20, .tag = 2, .handler = fuelClick},
};

// Both destination pictures start hidden and share the window's corner, so the game has to show
// the one that applies. The answers share one handler: tag 0 is yes, tag 1 is no. They sit side by
// side, the first ending at 151 and the second starting at 152.
constexpr Row evacuator[] = {
    {.kind = Kind::image, .width = 303, .height = 404, .element = "Text_Window", .frontOff = true},
    // Towing to the garage or to a filling station.
    {.kind = Kind::image, .name = "garage", .width = 100, .height = 100, .element = "repair",
     .hidden = true},
    {.kind = Kind::image, .name = "petrol", .width = 100, .height = 100, .element = "petrol",
     .hidden = true},
    {.kind = Kind::text, .name = "text", .x = 47, .y = 31, .width = 209, .height = 100,
     .text = u"text", .layout = 1},
    {.kind = Kind::button, .name = "yes", .x = 37, .y = 342, .width = 114, .height = 35,
     .images = litWhenPressed("Left_Menu_Button", "Left_Menu_Button_on"), .text = u"Да",
     .tag = 0, .handler = &Game::onEvacuatorClick},
    {.kind = Kind::button, .name = "no", .x = 152, .y = 342, .width = 114, .height = 35,
     .images = litWhenPressed("Right_Menu_Button", "Right_Menu_Button_on"), .text = u"Нет",
     .tag = 1, .handler = &Game::onEvacuatorClick},
};

// The names are the keys under which GameInterface files the screens, so selectScreen must be
// given exactly these. Each root is also recorded in Game::Windows. The towing prompt is centred
// for any screen size, at (360.5, 182) on 1024 x 768, while the filling station's window has a
// fixed place.
constexpr Row screens[] = {
    {.kind = Kind::panel, .name = "main_menu", .width = W, .height = H,
     .window = &Windows::mainMenuWindow, .children = mainMenu},
    {.kind = Kind::panel, .name = "garage", .width = W, .height = H,
     .window = &Windows::garageWindow, .children = garage},
    {.kind = Kind::panel, .name = "fuel", .x = 362, .y = 234, .width = 303, .height = 404,
     .window = &Windows::fuelWindow, .children = fuel},
    {.kind = Kind::panel, .name = "evacuator", .x = (W - 303) * 0.5f, .y = (H - 404) * 0.5f,
     .width = 303, .height = 404, .window = &Windows::evacuatorWindow, .children = evacuator},
};

}  // namespace

// The view is over a table that lives as long as the program, so callers may keep it.
// GameInterface reads it to build the screens and again to clear window pointers when one is
// replaced.
std::span<const Row> menuScreens() {
    return screens;
}

}  // namespace Screens
