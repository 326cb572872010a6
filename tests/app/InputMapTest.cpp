/*
 * Tests how bindings in the settings become input actions, and how InputMap answers for them from
 * frame to frame. keyCodeOf() and readInputBindings() are tested alone; the fixture then builds an
 * InputMap over a fake device. Held keys are looked up when an axis is asked for, while joystick
 * and mouse are sampled by update(). Presses reported through onKeyDown() are kept until they are
 * consumed or update() ends the frame.
 */
#include "app/InputMap.h"
#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "platform/VirtualKeys.h"
#include "support/FakeInputDevice.h"
#include "support/RecordingControlListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A binding's values in the settings' form; a value is a float, a string (tag 4) or an int.
struct Value {
    // Tells which one of the members below counts; the others keep their defaults.
    enum { Float, Text, Int } kind;
    float real = 0;
    std::string text;
    int32_t integer = 0;
};
// Short helpers that let a binding be written as it is stored, such as {f(1), s("VK_UP"), i(0)}.
Value f(float value) { return {Value::Float, value, "", 0}; }
Value s(std::string value) { return {Value::Text, 0, std::move(value), 0}; }
Value i(int32_t value) { return {Value::Int, 0, "", value}; }

// Stores each value with the setter of its own type, because the reader checks types: an integer
// scale makes a binding malformed. An empty vector gives an empty list.
Base::VariantList valuesOf(const std::vector<Value>& values) {
    Base::VariantList list(values.size());
    for (size_t n = 0; n < values.size(); ++n) {
        if (values[n].kind == Value::Float) list[n].setFloat(values[n].real);
        if (values[n].kind == Value::Text) list[n].setString(values[n].text);
        if (values[n].kind == Value::Int) list[n].setInt(values[n].integer);
    }
    return list;
}

class InputMapTest : public testing::Test {
protected:
    // A key binding is a scale followed by pairs of key name and flag; a joystick binding is a
    // scale, a name and the two ends of a range. Call this before the first map(), which builds
    // the InputMap from the settings.
    void bind(const std::string& action, const std::vector<Value>& values,
              const std::string& section = "PC") {
        settings.set(section, action, valuesOf(values));
    }
    InputMap& map() {
        // Built on first use, so that a test can set up bindings and device state beforehand.
        // Later calls return the same map.
        if (!input) input = std::make_unique<InputMap>(device, settings);
        return *input;
    }

    Settings settings;
    FakeInputDevice device;
    // Declared last and so destroyed first: the map's destructor still uses the device to show the
    // cursor.
    std::unique_ptr<InputMap> input;
};

}  // namespace

TEST(InputBindings, KeyNamesBecomeVirtualKeyCodes) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // The result is -1 for anything that is not a key name: a misspelling, the wrong case or a
    // joystick axis. MOUSE_Y is accepted and gives 0.
    const Case cases[] = {
        {"a", 97},  // one character is its own code: the numeric keypad's 1
        {"A", 'A'},         {"7", '7'},           {"VK_UP", VirtualKey::Up},
        {"VK_NUMPAD1", 97}, {"VK_F24", 0x87},     {"VK_HANGUL", 0x15},
        {"MOUSE_Y", 0},     {"VK_RMENU", 0xA5},   {"VK_NOPE", -1},
        {"vk_up", -1},      {"J_AXE_X", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCodeOf(c.name), c.code) << c.name;
}

TEST(InputBindings, SectionsStartingWithPCAreReadInOrder) {
    Settings settings;
    // The unknown VK_TYPO is dropped without losing the action, which keeps its two other keys.
    settings.set("PC", "carLeft", valuesOf({f(1), s("VK_LEFT"), i(0), s("VK_TYPO"), i(0), s("a"), i(0)}));
    settings.set("PC", "idle", valuesOf({f(0.5f), s("VK_SPACE"), i(1)}));
    settings.set("PCpad", "carLeft", valuesOf({f(2), s("J_BUTTON15"), i(1000), i(0)}));
    // This section does not start with "PC", so its entry must not appear although its values are
    // well formed.
    settings.set("display", "other", valuesOf({f(1), s("VK_UP"), i(0)}));
    Base::VariantList nameNotString = valuesOf({f(1), s("J_AXE_X"), i(0)});
    nameNotString[1].setString("J_AXE_X");  // a name value is no joystick name: an unknown key
    settings.set("PCpad", "named", nameNotString);

    InputBindings bindings = readInputBindings(settings);
    ASSERT_EQ(bindings.keyActions.size(), 3u);
    EXPECT_EQ(bindings.keyActions[0].name, "carLeft");
    EXPECT_EQ(bindings.keyActions[0].codes, (std::vector<int32_t>{VirtualKey::Left, 97}));
    EXPECT_FALSE(bindings.keyActions[0].inverted);
    EXPECT_EQ(bindings.keyActions[1].name, "idle");
    EXPECT_TRUE(bindings.keyActions[1].inverted);
    EXPECT_FLOAT_EQ(bindings.keyActions[1].scale, 0.5f);
    EXPECT_EQ(bindings.keyActions[2].name, "named");
    // The action is kept even though its only key is unknown, so a key action may have no codes at
    // all.
    EXPECT_TRUE(bindings.keyActions[2].codes.empty());
    ASSERT_EQ(bindings.joystickBindings.size(), 1u);
    const JoystickBinding& pad = bindings.joystickBindings[0];
    EXPECT_EQ(pad.name, "carLeft");
    // Button 15 has code 18, that is 15 + 3.
    EXPECT_EQ(pad.code, 18);
    // The range keeps its direction; a start above its end is not swapped.
    EXPECT_EQ(pad.from, 1000);
    EXPECT_EQ(pad.to, 0);
    EXPECT_FLOAT_EQ(pad.scale, 2.0f);
}

TEST(InputBindings, AMalformedBindingIsSkippedWithOneLineNamingIt) {
    const std::vector<std::vector<Value>> cases = {
        {},                                   // no values
        {i(1), s("VK_UP"), i(0)},             // scale not a float
        {f(1), s("VK_UP")},                   // key without its flag
        {f(1), i(38), i(0)},                  // key name not text
        {f(1), s("VK_UP"), f(0)},             // flag not an integer
        {f(1), s("J_AXE_X"), i(0)},           // joystick range incomplete
        {f(1), s("J_AXE_X"), i(0), f(1000)},  // joystick range not integers
    };
    for (const auto& values : cases) {
        SCOPED_TRACE(values.size());
        Settings settings;
        settings.set("PC", "broken", valuesOf(values));
        // Good bindings in the same section and in a later one show that the reader goes on after
        // the broken one.
        settings.set("PC", "carBrake", valuesOf({f(1), s("VK_DOWN"), i(0)}));
        settings.set("PCpad", "carLeft", valuesOf({f(1), s("J_AXE_X"), i(0), i(-1000)}));
        CaptureStderr();
        InputBindings bindings = readInputBindings(settings);
        std::string reported = GetCapturedStderr();
        EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
        EXPECT_NE(reported.find("\"PC\"/\"broken\""), std::string::npos) << reported;
        ASSERT_EQ(bindings.keyActions.size(), 1u);
        EXPECT_EQ(bindings.keyActions[0].name, "carBrake");
        ASSERT_EQ(bindings.joystickBindings.size(), 1u);
        EXPECT_EQ(bindings.joystickBindings[0].name, "carLeft");
    }
}

TEST_F(InputMapTest, AxisIsTheLargerOfKeyAndJoystick) {
    bind("carThrottle", {f(0.5f), s("VK_UP"), i(0)});
    bind("carThrottle", {f(1.0f), s("J_AXE_Y"), i(0), i(-1000)}, "PCpad");
    bind("negative", {f(-1), s("VK_DOWN"), i(0)});
    device.joystick.present = true;
    // On the range 0 to -1000 this is 800 / 1000 = 0.8, which beats the key's 0.5.
    device.joystick.axes[1] = -800;
    device.keysDown = {VirtualKey::Up, VirtualKey::Down};

    EXPECT_FLOAT_EQ(map().getAxis("carThrottle"), 0.8f);
    device.joystick.axes[1] = 0;
    // The map works on a joystick state taken earlier, so the axis has to be sampled again before
    // the change shows.
    map().update();
    EXPECT_FLOAT_EQ(map().getAxis("carThrottle"), 0.5f);
    // A negative key value never shows: the missing joystick value 0 is larger.
    EXPECT_FLOAT_EQ(map().getAxis("negative"), 0.0f);
    EXPECT_FLOAT_EQ(map().getAxis("unbound"), 0.0f);
}

TEST_F(InputMapTest, JoystickRangesMapOntoTheScale) {
    bind("right", {f(2), s("J_AXE_X"), i(0), i(1000)});
    bind("left", {f(1), s("J_AXE_X"), i(0), i(-1000)});
    bind("fire", {f(1), s("J_BUTTON2"), i(0), i(1000)});
    bind("still", {f(1), s("J_AXE_Z"), i(500), i(500)});
    device.joystick.present = true;
    // Lies outside the range of "right", which gives 0 and not a negative value. For "left" it is
    // a quarter of the way to -1000, so 0.25.
    device.joystick.axes[0] = -250;
    device.joystick.buttons[2] = 1;
    EXPECT_FLOAT_EQ(map().getAxis("right"), 0.0f);
    EXPECT_FLOAT_EQ(map().getAxis("left"), 0.25f);
    EXPECT_FLOAT_EQ(map().getAxis("fire"), 1.0f);
    EXPECT_FLOAT_EQ(map().getAxis("still"), 0.0f);  // an empty range has no travel
}

TEST_F(InputMapTest, WithoutAJoystickItsBindingsGiveZero) {
    // The range is reversed on purpose: an axis resting at 0 would be at its far end and give 1,
    // so an absent joystick must not be treated as a centred one.
    bind("right", {f(1), s("J_AXE_X"), i(1000), i(0)});
    EXPECT_FLOAT_EQ(map().getAxis("right"), 0.0f);
}

TEST_F(InputMapTest, KeyActionsFollowTheHeldKeys) {
    bind("carLeft", {f(1), s("VK_LEFT"), i(0), s("VK_MISSPELT"), i(0), s("A"), i(0)});
    // Flag 1 inverts the action: it gives its scale while the key is up and 0 while it is held.
    bind("idle", {f(0.3f), s("VK_SPACE"), i(1)});
    bind("twice", {f(0.2f), s("B"), i(0)});
    bind("twice", {f(0.7f), s("C"), i(0)}, "PC2");
    EXPECT_FLOAT_EQ(map().getAxis("carLeft"), 0.0f);
    EXPECT_FLOAT_EQ(map().getAxis("idle"), 0.3f);
    // No update() is needed here, as held keys are read from the device at each call of getAxis().
    // One held key out of an action's list is enough.
    device.keysDown = {'A', VirtualKey::Space, 'B'};
    EXPECT_FLOAT_EQ(map().getAxis("carLeft"), 1.0f);
    EXPECT_FLOAT_EQ(map().getAxis("idle"), 0.0f);
    // C is up, and the idle later action does not wipe out the value of the earlier one.
    EXPECT_FLOAT_EQ(map().getAxis("twice"), 0.2f);
    device.keysDown = {'B', 'C'};
    EXPECT_FLOAT_EQ(map().getAxis("twice"), 0.7f);  // a later action overwrites an earlier one
}

TEST_F(InputMapTest, APressTriggersUntilTheFrameEndsOrItIsConsumed) {
    bind("movie", {f(1), s("VK_F12"), i(0)});
    bind("carShiftUP", {f(1), s("E"), i(0), s("VK_PRIOR"), i(0)});
    bind("upAlso", {f(1), s("E"), i(0)});
    map().onKeyDown(VirtualKey::F1 + 11);
    // The second argument says whether to consume the press. With false the answer stays the same
    // however often it is asked.
    EXPECT_TRUE(map().wasTriggered("movie", false));
    EXPECT_TRUE(map().wasTriggered("movie", false));
    EXPECT_TRUE(map().wasTriggered("movie", true));
    EXPECT_FALSE(map().wasTriggered("movie", true));

    map().onKeyDown('E');
    map().onKeyDown('E');  // auto-repeat
    // Consuming E for one action leaves the presses of the other action bound to it untouched.
    EXPECT_TRUE(map().wasTriggered("upAlso", true));
    EXPECT_TRUE(map().wasTriggered("carShiftUP", true));
    // Presses are counted, not just flagged: two key-down events can be consumed twice, and the
    // third try finds none.
    EXPECT_TRUE(map().wasTriggered("carShiftUP", true));
    EXPECT_FALSE(map().wasTriggered("carShiftUP", true));
    EXPECT_FALSE(map().wasTriggered("carShiftDN", false));

    map().onKeyDown(VirtualKey::Prior);
    // Ends the frame and drops the press of Prior, although it was never consumed.
    map().update();
    EXPECT_FALSE(map().wasTriggered("carShiftUP", false));
}

TEST_F(InputMapTest, AHeldJoystickButtonTriggersOnceInTheNextFrame) {
    bind("carShiftUP", {f(1), s("J_BUTTON5"), i(0), i(1000)});
    device.joystick.present = true;
    // Builds the map while the button is still up, so that the press comes after its first look at
    // the joystick.
    map();
    device.joystick.buttons[5] = 1;
    map().onJoystickButton(3);  // a code no binding has
    EXPECT_FALSE(map().wasTriggered("carShiftUP", false));
    map().update();
    EXPECT_TRUE(map().wasTriggered("carShiftUP", false));
    // The button is still down, but only the change from up to down triggers.
    map().update();
    EXPECT_FALSE(map().wasTriggered("carShiftUP", false));
}

TEST_F(InputMapTest, CapturedMouseMovementIsTheRotateAxes) {
    bind("rotateX", {f(0.5f), s("MOUSE_X"), i(0)});
    bind("rotateY", {f(1.0f), s("MOUSE_Y"), i(0)});
    // Building the map captures the mouse: the cursor is hidden and put at the centre, 400, 300.
    map();
    EXPECT_FALSE(device.cursorShown);
    EXPECT_EQ(device.cursorX, 400);
    EXPECT_EQ(device.cursorY, 300);

    // Movement is the centre minus the cursor, times the scale: (400 - 380) * 0.5 = 10 and (300 -
    // 310) * 1 = -10. After reading it, update() centres the cursor again for the next frame.
    device.cursorX = 380;  // left and down
    device.cursorY = 310;
    map().setCursorVisible(false);  // already hidden: the cursor is not centred again
    EXPECT_EQ(device.cursorX, 380);
    map().update();
    EXPECT_FLOAT_EQ(map().getAxis("rotateX"), 10.0f);
    EXPECT_FLOAT_EQ(map().getAxis("rotateY"), -10.0f);
    EXPECT_EQ(device.cursorX, 400);
    EXPECT_EQ(device.cursorY, 300);

    // A free cursor keeps the movement of the last captured frame.
    map().setCursorVisible(true);
    EXPECT_EQ(map().cursorMode(), 1);
    EXPECT_TRUE(device.cursorShown);
    device.cursorX = 10;
    map().update();
    EXPECT_FLOAT_EQ(map().getAxis("rotateX"), 10.0f);
    EXPECT_EQ(device.cursorX, 10);

    // Capturing again centres the cursor first. Without that, the free position 10 would count as
    // a movement of 390 in the next update().
    map().setCursorVisible(false);
    EXPECT_EQ(map().cursorMode(), 0);
    EXPECT_FALSE(device.cursorShown);
    EXPECT_EQ(device.cursorX, 400);
    map().update();
    EXPECT_FLOAT_EQ(map().getAxis("rotateX"), 0.0f);

    // The cursor is hidden at this point, so the destructor is what shows it again.
    input.reset();
    EXPECT_TRUE(device.cursorShown);
}

TEST_F(InputMapTest, ListenersGetCharactersAndMouseEventsInOrderAndTheMapKeepsThePosition) {
    bind("click", {f(1), s("VK_LBUTTON"), i(0)});
    RecordingControlListener first, second;
    map().addListener(&first);
    map().addListener(&second);
    // Adding a listener a second time has no effect: its log below has every event once.
    map().addListener(&first);
    map().onChar(0x0416);  // Cyrillic Zhe
    map().onKeyDown(VirtualKey::LButton);
    map().onKeyDown('A');
    map().onMouseMove(12, 34);
    EXPECT_EQ(map().mouseX(), 12);
    EXPECT_EQ(map().mouseY(), 34);
    map().onMouseUp(2);
    map().removeListener(&second);
    map().onKeyDown(VirtualKey::RButton);

    // 0x0416 is 1046 in decimal. Mouse buttons come through onKeyDown() and reach listeners as
    // "down", but the press of 'A' leaves no line.
    const std::vector<std::string> seenByBoth = {"char 1046", "down 1", "move 12,34", "up 2"};
    std::vector<std::string> expectedFirst = seenByBoth;
    expectedFirst.push_back("down 2");
    EXPECT_EQ(first.log, expectedFirst);
    EXPECT_EQ(second.log, seenByBoth);
    // Passing the button on to listeners does not use it up; it still triggers the action bound to
    // it.
    EXPECT_TRUE(map().wasTriggered("click", false));
}
