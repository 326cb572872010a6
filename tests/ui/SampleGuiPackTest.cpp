// The sample game's interface packs hold what the GUI asks for: its techniques and every element's
// page.
#include "builder/SamplePacks.h"
#include "builder/SampleSkin.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "render/IMAGE.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "support/GameFolder.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

TEST(SampleGuiPack, EveryLevelsInterfacePackHoldsTheGuiTechniquesAndSkinPages) {
    const GameFolder folder(SAMPLE_GAME_FOLDER);
    {
        NullRender null;
        g_render = null.render;
        null.render->loadTechLibrary();
        // Each pass stands alone: it loads one level's pack, looks everything up while the pack is
        // held, then lets both the pack and the cache go.
        for (const char* level : {"ffp", "sm1", "sm2"}) {
            SCOPED_TRACE(level);
            Base::RCRef<ResPack> pack =
                ResourceMgr::instance().loadPack(std::string(level) + "\\interface",
                                                 Builder::samplePacksCompressed);
            Base::RCRef<Tech> image = Tech::find("gui_normal");
            Base::RCRef<Tech> font = Tech::find("guiFont");
            ASSERT_TRUE(image && font);
            float colour[4] = {0, 0, 0, 0};
            font->getVector4("fontColor", colour);
            // The font colour's red component is expected to be 0 under ffp and 1 under sm1 and
            // sm2.
            EXPECT_EQ(colour[0], std::string_view(level) == "ffp" ? 0.0f : 1.0f);
            EXPECT_TRUE(ResourceMgr::instance().getFont("font\\gameFont", true));
            for (const Formats::SkinElementDesc& element : Builder::sampleSkin().elements) {
                Base::RCRef<ResImage> page = ResourceMgr::instance().getImage(element.texture, 1);
                ASSERT_TRUE(page && page->image) << element.name;
                // The element's far edges must still lie on its page, and an edge exactly on the
                // border passes.
                EXPECT_LE(element.x + element.width, float(page->image->getWidth()));
                EXPECT_LE(element.y + element.height, float(page->image->getHeight()));
            }
            // The names asked for are the same for each level, so the cache is emptied before the
            // next pass looks them up again.
            pack.reset();
            ResourceMgr::instance().clearCache();
        }
        // The global must not outlive the renderer it points to, which goes with null at the end
        // of this block.
        g_render = nullptr;
    }
}
