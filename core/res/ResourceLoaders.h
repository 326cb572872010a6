#pragma once

#include "core/res/ResourceTypes.h"

#include <functional>
#include <memory>
#include <string>

// Where the subsystems above the core supply the loaders of their resource kinds. A loader runs
// while its pack entry is read (on the loader thread for background packs) and opens its files
// through the file layer, so that they come from the pack. Set at static initialisation, read
// afterwards. A pack entry of a kind without a loader is skipped with the files it would open,
// and said so on stderr.
struct ResourceLoaders {
    struct GeoNames {
        std::string name;    // the mesh
        std::string second;  // the instance
        std::string third;   // the textures folder
        std::string fourth;  // the vertex colours
    };
    // sharedWith: an earlier mesh of the same name in the same pack, whose geometry the new one
    // shares; null for the first. Fills geometry and service.
    std::function<void(const GeoNames& names, const ResGeo* sharedWith, ResGeo& into)> loadGeometry;
    std::function<std::shared_ptr<IMAGE>(const std::string& name, int32_t flags)> loadImage;
    std::function<void(const std::string& name, bool flag, ResFont& into)> loadFont;
    std::function<Base::RCRef<Base::RCObject>(const std::string& name)> loadParticleSystem;
    // A copy of a cached system, reset, for one user.
    std::function<Base::RCRef<Base::RCObject>(const Base::RCObject& cached)> copyParticleSystem;
    std::function<Base::RCRef<Base::RCObject>(const std::string& name, const TechDefines& defines)>
        loadTechnique;
    // One user's instance over a cached technique.
    std::function<Base::RCRef<Resource>(const ResTech& cached)> createTechInstance;
    std::function<std::shared_ptr<ANIMATION>(const std::string& name)> loadAnimation;
    // A copy for one user; owner (the resource that will hold it, not counted) is the source of
    // its events.
    std::function<std::shared_ptr<ANIMATION>(const ANIMATION& cached, Base::Object* owner)>
        copyAnimation;
    std::function<Base::RCRef<ResVideo>(const std::string& name)> openVideo;

    static ResourceLoaders& instance();
};
