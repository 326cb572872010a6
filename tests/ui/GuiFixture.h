#pragma once

#include "builder/SampleFonts.h"
#include "builder/SampleSkin.h"
#include "builder/SampleTechniques.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "formats/PackWriter.h"
#include "render/IRender.h"
#include "support/GameFolder.h"
#include "support/NullRender.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// A game folder whose pack "gui" holds the GUI techniques, a 32 x 32 image "gui\quarters" (red,
// green, blue and white quarters, clockwise from the top left) and a 256 x 128 grey "gui\wide",
// read as the game reads its packs, over the given render device.
class GuiFixture {
public:
    static constexpr uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff,
                              white = 0xffffffff;

    // withFonts adds the technique "font" and the sample fonts "font\gameFont" and
    // "font\mapFont".
    explicit GuiFixture(RENDER& render, bool withFonts = false) {
        Builder::writeTechniqueLibrary(folder / "");
        guiPack(withFonts).write(folder / "PC/gui.pak", false);

        gameFolder_.emplace(folder / "");
        g_render = &render;
        render.loadTechLibrary();
        pack_ = ResourceMgr::instance().loadPack("gui", false);
    }

    ~GuiFixture() {
        pack_.reset();
        ResourceMgr::instance().clearCache();
        g_render = nullptr;
    }
    GuiFixture(const GuiFixture&) = delete;
    GuiFixture& operator=(const GuiFixture&) = delete;

private:
    // Made once: rendering the fonts takes a while.
    static const Formats::PackWriter& guiPack(bool withFonts) {
        static const Formats::PackWriter plain = makeGuiPack(false);
        if (!withFonts) return plain;
        static const Formats::PackWriter fonts = makeGuiPack(true);
        return fonts;
    }

    static Formats::PackWriter makeGuiPack(bool withFonts) {
        Formats::PackWriter pack;
        Builder::addGuiTechniques(pack, 2);
        Builder::SkinAtlas quarters{"gui\\quarters", 32, 32, std::vector<uint32_t>(32 * 32)};
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                quarters.texels[size_t(y * 32 + x)] =
                    y < 16 ? (x < 16 ? red : green) : (x < 16 ? blue : white);
        Builder::addArgbImage(pack, quarters);
        Builder::addArgbImage(pack, {"gui\\wide", 256, 128,
                                     std::vector<uint32_t>(256 * 128, 0xff808080)});
        if (withFonts) Builder::addGameFonts(pack, 2);
        return pack;
    }

    TempFolder folder;
    std::optional<GameFolder> gameFolder_;
    Base::RCRef<ResPack> pack_;
};
