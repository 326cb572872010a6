/*
 * Turns settings values into the two binding lists that the input map searches. readInputBindings
 * walks sections and keys by index and hands each value list to a short-lived reader, which picks
 * the joystick or the key form from the second value. The reader adds a binding only after its
 * checks have passed, so a rejected one leaves nothing behind. Key names resolve through a table
 * built on first use.
 */
#include "app/InputBindings.h"

#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// The transparent comparator lets keyCodeOf search with a string_view without building a string.
// Several names may share one code, as the three spellings for Kana do.
const std::map<std::string, int32_t, std::less<>>& keyNames() {
    using namespace VirtualKey;
    static const std::map<std::string, int32_t, std::less<>> names = [] {
        std::map<std::string, int32_t, std::less<>> table = {
            {"MOUSE_X", 0},           {"MOUSE_Y", 0},           {"VK_LBUTTON", LButton},
            {"VK_RBUTTON", RButton},  {"VK_CANCEL", Cancel},    {"VK_MBUTTON", MButton},
            {"VK_BACK", Back},        {"VK_TAB", Tab},          {"VK_CLEAR", Clear},
            {"VK_RETURN", Return},    {"VK_SHIFT", Shift},      {"VK_CONTROL", Control},
            {"VK_MENU", Menu},        {"VK_PAUSE", Pause},      {"VK_CAPITAL", Capital},
            {"VK_KANA", Kana},        {"VK_HANGEUL", Kana},     {"VK_HANGUL", Kana},
            {"VK_JUNJA", Junja},      {"VK_FINAL", Final},      {"VK_HANJA", Hanja},
            {"VK_KANJI", Hanja},      {"VK_ESCAPE", Escape},    {"VK_CONVERT", Convert},
            {"VK_NONCONVERT", NonConvert}, {"VK_ACCEPT", Accept}, {"VK_MODECHANGE", ModeChange},
            {"VK_SPACE", Space},      {"VK_PRIOR", Prior},      {"VK_NEXT", Next},
            {"VK_END", End},          {"VK_HOME", Home},        {"VK_LEFT", Left},
            {"VK_UP", Up},            {"VK_RIGHT", Right},      {"VK_DOWN", Down},
            {"VK_SELECT", Select},    {"VK_PRINT", Print},      {"VK_EXECUTE", Execute},
            {"VK_SNAPSHOT", Snapshot}, {"VK_INSERT", Insert},   {"VK_DELETE", Delete},
            {"VK_HELP", Help},        {"VK_LWIN", LWin},        {"VK_RWIN", RWin},
            {"VK_APPS", Apps},        {"VK_MULTIPLY", Multiply}, {"VK_ADD", Add},
            {"VK_SEPARATOR", Separator}, {"VK_SUBTRACT", Subtract}, {"VK_DECIMAL", Decimal},
            {"VK_DIVIDE", Divide},    {"VK_NUMLOCK", NumLock},  {"VK_SCROLL", Scroll},
            {"VK_LSHIFT", LShift},    {"VK_RSHIFT", RShift},    {"VK_LCONTROL", LControl},
            {"VK_RCONTROL", RControl}, {"VK_LMENU", LMenu},     {"VK_RMENU", RMenu},
        };
        for (int32_t i = 0; i < 10; ++i) table["VK_NUMPAD" + std::to_string(i)] = Numpad0 + i;
        // Function key names count from 1 while the offset counts from 0: i = 4 stores "VK_F5" as
        // F1 + 4.
        for (int32_t i = 0; i < 24; ++i) table["VK_F" + std::to_string(i + 1)] = F1 + i;
        return table;
    }();
    return names;
}

// The joystick names; a name's code is its position.
constexpr std::array<std::string_view, 19> joystickNames = {
    "J_AXE_X",    "J_AXE_Y",    "J_AXE_Z",     "J_BUTTON0",   "J_BUTTON1",
    "J_BUTTON2",  "J_BUTTON3",  "J_BUTTON4",   "J_BUTTON5",   "J_BUTTON6",
    "J_BUTTON7",  "J_BUTTON8",  "J_BUTTON9",   "J_BUTTON10",  "J_BUTTON11",
    "J_BUTTON12", "J_BUTTON13", "J_BUTTON14",  "J_BUTTON15"};

// Gives -1 for a value that is not a String or not a joystick name, which sends the binding to the
// key form. "J_BUTTON0" stands at position 3, after the three axes, so its code is 3.
int32_t joystickCodeOf(const Base::Variant& value) {
    if (value.tag() != Base::Variant::String) return -1;
    auto found = std::find(joystickNames.begin(), joystickNames.end(), value.asText());
    return found == joystickNames.end() ? -1 : int32_t(found - joystickNames.begin());
}

// Checks and converts the values of one binding; the section and key names serve its error
// messages.
class BindingReader {
public:
    BindingReader(const std::string& section, const std::string& key, const Base::VariantList& values)
        : section_(section), key_(key), values_(values) {}

    void readInto(InputBindings& bindings) const {
        if (values_.empty() || values_[0].tag() != Base::Variant::Float)
            fail("the first value is not a float scale");
        float scale = values_[0].asFloat();
        int32_t joystickCode = values_.size() > 1 ? joystickCodeOf(values_[1]) : -1;
        if (joystickCode >= 0) {
            // The joystick form is scale, name, from, to: 1.0, "J_AXE_X", 200, 1000 becomes code 0
            // with the range 200 to 1000. From may be larger than to, which reverses the
            // direction.
            bindings.joystickBindings.push_back(
                {key_, scale, integerAt(2), integerAt(3), joystickCode});
            return;
        }
        // The key form is a scale followed by name and flag pairs, so its length is odd: 1.0,
        // "VK_UP", 0, "W", 0 has five values. A scale alone also passes and gives an action
        // without codes.
        if (values_.size() % 2 == 0) fail("a key name has no flag after it");
        KeyAction action{key_, {}, scale, false};
        for (size_t i = 1; i < values_.size(); i += 2) {
            const Base::Variant& name = values_[i];
            if (name.tag() != Base::Variant::String && name.tag() != Base::Variant::NameText)
                fail("value " + std::to_string(i) + " is not a key name");
            int32_t code = keyCodeOf(name.asText());
            // An unknown key name is left out while the action keeps its other keys; its flag is
            // still checked.
            if (code >= 0) action.codes.push_back(code);
            // Inversion belongs to the whole action, not to one key: each pair overwrites it, so
            // the last flag holds.
            action.inverted = flagAt(i + 1);
        }
        bindings.keyActions.push_back(std::move(action));
    }

private:
    // Being noreturn lets flagAt end in a call to it without returning a value.
    [[noreturn]] void fail(const std::string& what) const {
        throw Base::Errors::Simple("input binding \"" + section_ + "\"/\"" + key_ + "\": " + what);
    }

    // Checks the index itself, because the joystick form is read without a check of the list's
    // length.
    int32_t integerAt(size_t index) const {
        if (index >= values_.size() || values_[index].tag() != Base::Variant::Int)
            fail("value " + std::to_string(index) + " is not an integer");
        return values_[index].asInt();
    }

    // The index must be in range. The odd length checked in readInto ensures it: the last name of
    // five values is at 3 and its flag at 4.
    bool flagAt(size_t index) const {
        const Base::Variant& flag = values_[index];
        if (flag.tag() == Base::Variant::Bool) return flag.asBool();
        // As an integer, 1 alone means true; other integers mean false and are not rejected.
        if (flag.tag() == Base::Variant::Int) return flag.asInt() == 1;
        fail("value " + std::to_string(index) + " is not a flag");
    }

    // Held by reference, so a reader must not outlive its arguments. readInputBindings uses it
    // within one expression, which keeps even a temporary list alive long enough.
    const std::string& section_;
    const std::string& key_;
    const Base::VariantList& values_;
};

}  // namespace

int32_t keyCodeOf(std::string_view name) {
    // The cast keeps bytes above 127 positive, so they cannot be mistaken for the -1 of an unknown
    // name. Case matters: "A" gives 65, "a" gives 97.
    if (name.size() == 1) return static_cast<unsigned char>(name[0]);
    auto found = keyNames().find(name);
    return found == keyNames().end() ? -1 : found->second;
}

InputBindings readInputBindings(const Settings& settings) {
    InputBindings bindings;
    for (int32_t s = 0;; ++s) {
        std::string section = settings.sectionAt(s);
        // An empty name marks the end of the sections, and likewise of the keys below, so the
        // loops need no count.
        if (section.empty()) break;
        if (!section.starts_with("PC")) continue;
        for (int32_t k = 0;; ++k) {
            std::string key = settings.keyAt(section, k);
            if (key.empty()) break;
            // One bad binding costs only itself: the game still starts with the others.
            try {
                BindingReader(section, key, settings.get(key, section)).readInto(bindings);
            } catch (const Base::Errors::Unknown& error) {
                Base::writeDiagnostic(error.message() + ": skipped");
            }
        }
    }
    return bindings;
}
