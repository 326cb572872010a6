#include "core/res/ResourceLoaders.h"
#include "scene/ParticleSystem.h"

namespace {

// Particle systems in packs are read on the thread that reads the pack; every user gets a reset
// copy.
const bool loadersRegistered = [] {
    ResourceLoaders& loaders = ResourceLoaders::instance();
    loaders.loadParticleSystem = [](const std::string& name) {
        return Base::RCRef<Base::RCObject>(ParticleSystem::open(name).get());
    };
    loaders.copyParticleSystem = [](const Base::RCObject& cached) {
        Base::RCRef<IParticleSystem> copy = static_cast<const IParticleSystem&>(cached).clone();
        copy->reset();
        return Base::RCRef<Base::RCObject>(copy.get());
    };
    return true;
}();

}  // namespace
