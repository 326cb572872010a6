#pragma once

#include "core/base/Streams.h"
#include "formats/SkinWriter.h"
#include "ui/GUIManager.h"

#include "GuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Widgets over the recording null device, with the sample game fonts and a skin whose elements
// "normal", "pressed", "hover" and "disabled" are the four quarters of "gui\quarters" (red, green,
// blue, white) and "wide" the grey image.
class WidgetTest : public testing::Test {
protected:
    WidgetTest() {
        const std::vector<uint8_t> skin =
            Formats::skinBytes({{"normal", "gui\\quarters", 0, 0, 16, 16},
                                {"pressed", "gui\\quarters", 16, 0, 16, 16},
                                {"hover", "gui\\quarters", 0, 16, 16, 16},
                                {"disabled", "gui\\quarters", 16, 16, 16, 16},
                                {"wide", "gui\\wide", 0, 0, 256, 128}});
        aimstream in(skin.data(), int32_t(skin.size()));
        manager.loadSkin(in);
        EXPECT_TRUE(manager.drawer().init());
        null.device->clearCalls();
    }

    const GUI::SkinElement& element(const std::string& name) const {
        return manager.getSkinElement(name);
    }

    static Platform::NullSystemOptions keepingVertices() {
        Platform::NullSystemOptions options;
        options.device.keepUserVertices = true;
        return options;
    }

    NullRender null{keepingVertices()};
    GuiFixture fixture{*null.render, true};
    GUI::GUIManager manager;
};
