#include "core/res/ResourceLoaders.h"
#include "scene/ANIMATION.h"

namespace {

// Animations in packs are read on the thread that reads the pack; every user gets a copy.
const bool loadersRegistered = [] {
    ResourceLoaders& loaders = ResourceLoaders::instance();
    loaders.loadAnimation = [](const std::string& name) { return ANIMATION::load(name); };
    loaders.copyAnimation = [](const ANIMATION& cached, Base::Object* owner) {
        auto copy = std::make_shared<ANIMATION>(cached);
        copy->setOwner(owner);
        return copy;
    };
    return true;
}();

}  // namespace
