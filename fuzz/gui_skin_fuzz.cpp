// A GUI skin stream as the game interface hands it to its GUI manager, over a pack whose page
// "gui\page" is cached; the elements "a" and "b" are then drawn stretched and tiled.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "formats/AtxWriter.h"
#include "formats/PackWriter.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/RenderEnvironment.h"
#include "fuzz/support/ScratchFolder.h"
#include "render/IRender.h"
#include "render/RENDER.h"
#include "ui/GUIManager.h"

namespace {

// The null device with a pack of one 64 x 32 page read into the cache.
struct SkinEnvironment {
    SkinEnvironment() {
        Formats::PackWriter pack;
        const Formats::AtxHeader header{0, 64, 32, 3, 1, 1};
        pack.addEntry({Base::intValue(resImage), Base::stringValue("gui\\page"), Base::intValue(1)},
                      {Formats::encodeAtx(header, {std::vector<uint8_t>(64 * 32 * 4, 0xff)})});
        pack.write(render / "PC/skin.pak", false);
        g_render = &render.render();
        const WorkingFolder working(render / "");
        pages = ResourceMgr::instance().loadPack("skin", false);
    }
    ~SkinEnvironment() {
        pages.reset();
        ResourceMgr::instance().clearCache();
        g_render = nullptr;
    }

    RenderEnvironment render;
    Base::RCRef<ResPack> pages;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<SkinEnvironment> environment;
    GUI::GUIManager manager;
    aimstream in(data, int32_t(std::min<size_t>(size, 0x7fffffff)));
    try {
        manager.loadSkin(in);
    } catch (const Base::Errors::Unknown&) {
    }
    for (const char* name : {"a", "b"}) {
        const GUI::SkinElement& element = manager.getSkinElement(name);
        std::vector<GUI::Quad> quads;
        manager.drawer().drawImage(0xffffffff, quads, element, 3.5f, 7, 300, 200, false, false);
        manager.drawer().drawImage(0xffffffff, quads, element, 3.5f, 7, 300, 200, true, true);
    }
    environment->render.forgetInput();
    return 0;
}
