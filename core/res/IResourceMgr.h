#pragma once

#include "core/base/RCObject.h"
#include "core/base/Variant.h"
#include "core/res/ResourceTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class ResFile;
class ResPack;

// Called on the loader thread, under the manager's main lock, when a requested pack is read.
using PackCallback =
    std::function<void(const std::string& packName, void* context, const Base::RCRef<ResPack>& pack)>;

// Resources by kind and name, from a cache that packs fill, and packs read in the background.
// Getters that are "cached only" answer null for a resource no pack held.
class IResourceMgr {
public:
    virtual ~IResourceMgr() = default;

    // The cached file, each time a new reader of it; else the file opened from disk (not cached,
    // returned whether or not it opened).
    virtual Base::RCRef<ResFile> getFile(const std::string& name, uint32_t mode) = 0;
    // A copy of the cached system for this user.
    virtual Base::RCRef<ResParticle> getParticle(const std::string& name) = 0;
    virtual Base::RCRef<ResGeo> getGeo(const std::string& second, const std::string& third,
                                       const std::string& name, const std::string& fourth) = 0;
    virtual Base::RCRef<ResImage> getImage(const std::string& name, int32_t flags) = 0;
    // Always a new image, never cached.
    virtual Base::RCRef<ResImage> createImage(const std::string& name, int32_t flags) = 0;
    // Always a new movie.
    virtual Base::RCRef<ResVideo> getVideo(const std::string& name) = 0;
    virtual Base::RCRef<ResFont> getFont(const std::string& name, bool flag) = 0;
    // A copy of the cached animation for this user.
    virtual Base::RCRef<ResAnimR> getAnim(const std::string& name) = 0;
    // A new instance over the cached technique; null defines count as none.
    virtual Base::RCRef<Resource> getTech(const std::string& name, const TechDefines* defines) = 0;
    // The getter that value 0 of the key selects, with the key's values; null for techniques,
    // sounds, packs and unknown kinds, and for a file whose mode would write or open a pack.
    virtual Base::RCRef<Resource> getByType(const Base::VariantList& key) = 0;

    // Queues a pack for the loader thread.
    virtual void requestPack(const std::string& packName, PackCallback callback, void* context,
                             bool compressed) = 0;
    // Reads "PC\<name>.pak" on this thread.
    virtual Base::RCRef<ResPack> loadPack(const std::string& packName, bool compressed) = 0;
    // Returns when the queue is empty, reading at full speed meanwhile; gives the main lock back
    // first when this thread holds it.
    virtual void waitAll(const std::string& packName) = 0;
    // Marks the first queued request of that name that is not cancelled yet, then gives the main
    // lock back.
    virtual void cancelPack(const std::string& packName) = 0;
    // The main lock: while it is held, no request's callback runs.
    virtual void lock(const std::string& packName) = 0;
    virtual void unlock(const std::string& packName) = 0;
    virtual void clearCache() = 0;
};
