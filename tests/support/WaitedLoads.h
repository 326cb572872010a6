#pragma once

#include "core/res/IResourceMgr.h"
#include "core/res/ResourceMgr.h"

// The process's resource manager for the world's contexts, but each pack they request is read
// before the request returns, as by a loader that never falls behind the frames: what a drive
// meets of the level's detail (its kerbs among it), the cars and the props is then the same
// however fast the machine runs the frames or the loader reads. Given to the entity manager
// (EntityMng::setResourceMgr), it must outlive the application.
class WaitedLoads : public IResourceMgr {
public:
    WaitedLoads() = default;
    WaitedLoads(const WaitedLoads&) = delete;
    WaitedLoads& operator=(const WaitedLoads&) = delete;

    Base::RCRef<ResFile> getFile(const std::string& name, uint32_t mode) override;
    Base::RCRef<ResParticle> getParticle(const std::string& name) override;
    Base::RCRef<ResGeo> getGeo(const std::string& second, const std::string& third,
                               const std::string& name, const std::string& fourth) override;
    Base::RCRef<ResImage> getImage(const std::string& name, int32_t flags) override;
    Base::RCRef<ResImage> createImage(const std::string& name, int32_t flags) override;
    Base::RCRef<ResVideo> getVideo(const std::string& name) override;
    Base::RCRef<ResFont> getFont(const std::string& name, bool flag) override;
    Base::RCRef<ResAnimR> getAnim(const std::string& name) override;
    Base::RCRef<Resource> getTech(const std::string& name, const TechDefines* defines) override;
    Base::RCRef<Resource> getByType(const Base::VariantList& key) override;

    // Queues the pack and waits until the loader has read it.
    void requestPack(const std::string& packName, PackCallback callback, void* context,
                     bool compressed) override;
    Base::RCRef<ResPack> loadPack(const std::string& packName, bool compressed) override;
    void waitAll(const std::string& packName) override;
    void cancelPack(const std::string& packName) override;
    void lock(const std::string& packName) override;
    void unlock(const std::string& packName) override;
    void clearCache() override;

private:
    IResourceMgr& loader_ = ResourceMgr::instance();
};
