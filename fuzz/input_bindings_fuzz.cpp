// The input bindings in the "PC" sections of settings.bin, as the input map reads them at start-up
// and then asks for every bound action, with keys held and a joystick at its extremes.
#include "app/InputMap.h"
#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

// Every even key is down; the joystick's axes sit at -1000, 0 and 1000 and every other button is
// pressed.
class HeldInput : public Platform::InputDevice {
public:
    bool isKeyDown(int32_t code) const override { return code % 2 == 0; }
    void getScreenSize(int32_t& width, int32_t& height) const override {
        width = 640;
        height = 480;
    }
    void getCursorPos(int32_t& x, int32_t& y) override { x = y = 7; }
    void setCursorPos(int32_t, int32_t) override {}
    void showCursor(bool) override {}
    void initJoystick(Platform::JoystickBlock& block) override { block = joystick(); }
    void pollJoystick(Platform::JoystickBlock& block,
                      const std::function<void(int32_t)>& onPress) override {
        for (int32_t i = 0; i < 16; i += 2) onPress(i + 3);
        block = joystick();
    }
    void releaseJoystick(Platform::JoystickBlock& block) override { block = {}; }

private:
    static Platform::JoystickBlock joystick() {
        Platform::JoystickBlock block;
        block.present = true;
        for (int32_t i = 0; i < 16; i += 2) block.buttons[i] = 1;
        block.axes[0] = -1000;
        block.axes[2] = 1000;
        return block;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<ScratchFolder> folder;
    const std::string path = *folder / "settings.bin";
    writeFileBytes(path, {data, size});
    const Settings settings(path);
    HeldInput input;
    try {
        InputMap map(input, settings);
        map.update();
        for (int32_t s = 0; !settings.sectionAt(s).empty(); ++s) {
            const std::string section = settings.sectionAt(s);
            for (int32_t k = 0; !settings.keyAt(section, k).empty(); ++k) {
                const std::string action = settings.keyAt(section, k);
                map.getAxis(action);
                map.wasTriggered(action, true);
            }
        }
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
