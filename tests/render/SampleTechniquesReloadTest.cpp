// Reading the level's techniques again, as every level load does, makes no device object that
// the first read did not.
#include "builder/SamplePacks.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/ResourceMgr.h"
#include "render/RENDER.h"
#include "support/GameFolder.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace Platform {

std::ostream& operator<<(std::ostream& out, const DeviceObjectCounts& counts) {
    return out << counts.textures << " textures, " << counts.buffers << " buffers, "
               << counts.shaders << " shaders, " << counts.declarations << " declarations";
}

}  // namespace Platform

namespace {

// Every technique of the sample's shader-model-2 packs, held until the result goes.
std::vector<Base::RCRef<ResPack>> loadTechniques() {
    std::vector<Base::RCRef<ResPack>> packs;
    for (const auto& file : std::filesystem::directory_iterator("PC/sm2"))
        if (file.path().extension() == ".pak")
            packs.push_back(ResourceMgr::instance().loadPack("sm2\\" + file.path().stem().string(),
                                                             Builder::samplePacksCompressed));
    return packs;
}

}  // namespace

TEST(SampleTechniquesReload, ASecondReadOfTheLevelsTechniquesMakesNothingNew) {
    const GameFolder folder(SAMPLE_GAME_FOLDER);
    NullRender null;
    g_render = null.render;
    null.render->loadTechLibrary();
    // Only the techniques are read: the packs' other entries are skipped.
    ResourceLoaders& loaders = ResourceLoaders::instance();
    const ResourceLoaders saved = loaders;
    loaders = {};
    loaders.loadTechnique = saved.loadTechnique;
    loaders.createTechInstance = saved.createTechInstance;

    const Platform::DeviceObjectCounts library = null.device->liveObjects();
    std::vector<Base::RCRef<ResPack>> packs = loadTechniques();
    const Platform::DeviceObjectCounts loaded = null.device->liveObjects();
    EXPECT_GT(loaded.shaders, library.shaders);
    EXPECT_GT(loaded.declarations, library.declarations);

    std::vector<Base::RCRef<ResPack>> again = loadTechniques();
    EXPECT_EQ(null.device->liveObjects(), loaded) << "both reads alive";
    packs.clear();
    EXPECT_EQ(null.device->liveObjects(), loaded) << "the second read alone";
    again.clear();
    EXPECT_EQ(null.device->liveObjects(), library) << "none";

    loaders = saved;
    ResourceMgr::instance().clearCache();
    g_render = nullptr;
}
