/*
 * Passes resource calls on to the process's resource manager and makes pack requests synchronous.
 * Only requestPack adds a step of its own; the other methods forward their arguments and hand back
 * the manager's result. No state is kept here, so whatever is loaded, locked, cancelled or cleared
 * through this object changes the one manager that the rest of the process uses too.
 */
#include "support/WaitedLoads.h"

#include "core/res/ResFile.h"
#include "core/res/ResPack.h"

Base::RCRef<ResFile> WaitedLoads::getFile(const std::string& name, uint32_t mode) {
    return loader_.getFile(name, mode);
}

Base::RCRef<ResParticle> WaitedLoads::getParticle(const std::string& name) {
    return loader_.getParticle(name);
}

Base::RCRef<ResGeo> WaitedLoads::getGeo(const std::string& second, const std::string& third,
                                        const std::string& name, const std::string& fourth) {
    return loader_.getGeo(second, third, name, fourth);
}

Base::RCRef<ResImage> WaitedLoads::getImage(const std::string& name, int32_t flags) {
    return loader_.getImage(name, flags);
}

Base::RCRef<ResImage> WaitedLoads::createImage(const std::string& name, int32_t flags) {
    return loader_.createImage(name, flags);
}

Base::RCRef<ResVideo> WaitedLoads::getVideo(const std::string& name) {
    return loader_.getVideo(name);
}

Base::RCRef<ResFont> WaitedLoads::getFont(const std::string& name, bool flag) {
    return loader_.getFont(name, flag);
}

Base::RCRef<ResAnimR> WaitedLoads::getAnim(const std::string& name) {
    return loader_.getAnim(name);
}

Base::RCRef<Resource> WaitedLoads::getTech(const std::string& name, const TechDefines* defines) {
    return loader_.getTech(name, defines);
}

Base::RCRef<Resource> WaitedLoads::getByType(const Base::VariantList& key) {
    return loader_.getByType(key);
}

void WaitedLoads::requestPack(const std::string& packName, PackCallback callback, void* context,
                              bool compressed) {
    // The request must be queued first, so that the wait below has this pack to wait for. The wait
    // names the same pack, and the caller is held until it returns.
    loader_.requestPack(packName, std::move(callback), context, compressed);
    loader_.waitAll(packName);
}

// Returns the pack itself, with no wait added, unlike requestPack.
Base::RCRef<ResPack> WaitedLoads::loadPack(const std::string& packName, bool compressed) {
    return loader_.loadPack(packName, compressed);
}

void WaitedLoads::waitAll(const std::string& packName) {
    loader_.waitAll(packName);
}

void WaitedLoads::cancelPack(const std::string& packName) {
    loader_.cancelPack(packName);
}

void WaitedLoads::lock(const std::string& packName) {
    loader_.lock(packName);
}

void WaitedLoads::unlock(const std::string& packName) {
    loader_.unlock(packName);
}

// Acts on the shared manager's cache, not on one belonging to this object.
void WaitedLoads::clearCache() {
    loader_.clearCache();
}
