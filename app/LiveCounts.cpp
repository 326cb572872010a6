/*
 * Gathers counts of the process and of the engine's live objects into one struct and lays them out
 * as named columns. readLiveCounts starts from zeros and asks each owner in turn, so an owner it
 * finds missing leaves its zero in place. columns then pairs the values with their names.
 */
#include "app/LiveCounts.h"

#include "core/entity/EntityMng.h"
#include "core/res/ResourceMgr.h"
#include "platform/GraphicsDevice.h"
#include "platform/ProcessFigures.h"
#include "render/ImageCache.h"
#include "render/RENDER.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

#include <mutex>

// The division drops a part of a KiB: 2047 bytes read as 1.
std::vector<std::pair<std::string, int64_t>> LiveCounts::columns() const {
    return {{"rssKiB", residentBytes / 1024},
            {"textures", device.textures},
            {"buffers", device.buffers},
            {"shaders", device.shaders},
            {"decls", device.declarations},
            {"fbos", device.framebuffers},
            {"programs", device.programs},
            {"cached", cachedResources},
            {"images", cachedImages},
            {"entities", entities},
            {"sources", soundSources},
            {"files", openFiles},
            {"queue", loaderQueue}};
}

LiveCounts readLiveCounts() {
    LiveCounts counts;
    counts.residentBytes = Platform::residentBytes();
    // The cast gives null for a null g_render and for a renderer of another type, and the device
    // counts then stay zero.
    if (auto* render = dynamic_cast<RENDER*>(g_render); render && render->device())
        counts.device = render->device()->liveObjects();
    ResourceMgr& resources = ResourceMgr::instance();
    counts.cachedResources = int64_t(resources.cacheSize());
    counts.loaderQueue = int64_t(resources.queueLength());
    counts.cachedImages = int64_t(ImageCache::instance().size());
    if (EntityMng* entities = EntityMng::instance()) counts.entities = entities->liveHandleCount();
    {
        // Held over both the lookup and the count, so the pointer is used under the same lock that
        // it was found under.
        std::lock_guard lock(Sound::soundLock);
        if (Sound::SoundSystem* sound = Sound::SoundSystem::instance())
            counts.soundSources = int64_t(sound->sourceCount());
    }
    counts.openFiles = Platform::openFileCount();
    return counts;
}
