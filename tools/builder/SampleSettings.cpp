#include "builder/SampleSettings.h"

#include "builder/SampleBindings.h"

#include "core/res/Settings.h"

namespace Builder {

namespace {

Base::VariantList integer(int32_t value) {
    Base::VariantList values(1);
    values[0].setInt(value);
    return values;
}

Base::VariantList real(float value) {
    Base::VariantList values(1);
    values[0].setFloat(value);
    return values;
}

Base::VariantList text(const std::string& value) {
    Base::VariantList values(1);
    values[0].setString(value);
    return values;
}

}  // namespace

void writeSampleSettings(const std::string& folder) {
    Settings settings;
    settings.set("system", "resourcePath", text("."));
    settings.set("system", "compressPack", integer(0));
    settings.set("system", "mbPerSec", real(64.0f));
    settings.set("system", "titleName", text("City Taxi"));
    settings.set("system", "disableSysKeys", integer(0));

    settings.set("display", "window", integer(1));
    settings.set("display", "bpp32", integer(1));
    settings.set("display", "width", integer(1024));
    settings.set("display", "height", integer(768));
    settings.set("display", "debugInfo", integer(0));
    settings.set("display", "CAPS", text("SM2"));
    settings.set("display", "glow", integer(1));

    settings.set("detail", "shadows_detail", integer(1));
    settings.set("detail", "reflection_detail", integer(1));
    settings.set("detail", "objects_lod", integer(1));
    settings.set("detail", "location_lod", integer(1));

    settings.set("physics", "frequency", integer(100));

    settings.set("sound", "enabled", integer(0));
    settings.set("sound", "sound_volume", real(1.0f));
    settings.set("sound", "music_volume", real(0.7f));

    writeSampleBindings(settings);

    settings.save(folder + "/settings.bin");
}

}  // namespace Builder
