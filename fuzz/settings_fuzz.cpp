// settings.bin as the program reads it at start-up: a file whose every fault leaves the defaults
// in place. Whatever the file held, every key the engine reads answers with its default's kind,
// and the store can be written back.
#include "core/base/Errors.h"
#include "core/res/Settings.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/ScratchFolder.h"

#include <cstdlib>

namespace {

void readEveryDefaultedKey(const Settings& settings) {
    const Settings defaults = Settings::defaults();
    for (int32_t s = 0; !defaults.sectionAt(s).empty(); ++s) {
        const std::string section = defaults.sectionAt(s);
        for (int32_t k = 0; !defaults.keyAt(section, k).empty(); ++k) {
            const std::string key = defaults.keyAt(section, k);
            switch (defaults.get(key, section).front().tag()) {
                case Base::Variant::Int: settings.getBool(section, key); break;
                case Base::Variant::Float: settings.getFloat(section, key); break;
                default: settings.getString(section, key); break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<ScratchFolder> folder;
    const std::string path = *folder / "settings.bin";
    writeFileBytes(path, {data, size});
    Settings settings(path);
    readEveryDefaultedKey(settings);
    aocstream counter;
    settings.writeSections(counter);
    return 0;
}
