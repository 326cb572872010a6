/*
 * Serves resources from one cache, which packs fill under the keys their entries carry. A request
 * goes into a queue; the loader thread reads the front one, runs its callback under the main lock,
 * passes its own pack reference to a list for the main thread, and only then takes the request off
 * the queue. Apart from files, images made on demand and videos, the getters only look up what a
 * pack has already cached, and they return null otherwise. Particle systems, animations and
 * techniques are given out as one object per user, made from the cached one.
 */
#include "core/res/ResourceMgr.h"

#include "core/base/Errors.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceKeys.h"
#include "core/res/ResourceLoaders.h"

#include <algorithm>
#include <mutex>
#include <thread>

using Base::intValue;
using Base::stringValue;

namespace {

// Full speed while the main thread waits for the queue.
constexpr float waitingMbPerSec = 1000.0f;

// The four-iterator form also compares the lengths, so a key that is only the beginning of another
// does not match it.
bool sameKey(const Base::VariantList& a, const Base::VariantList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Base::Variant& x, const Base::Variant& y) { return x.equals(y); });
}

}  // namespace

// A function-local static exists from the first call on, so loaders can be registered during
// static initialisation whatever order the source files are initialised in.
ResourceLoaders& ResourceLoaders::instance() {
    static ResourceLoaders loaders;
    return loaders;
}

ResourceMgr& ResourceMgr::instance() {
    static ResourceMgr manager;
    return manager;
}

ResourceMgr::ResourceMgr(float mbPerSec) : givenRate_(mbPerSec) {
    loader_ = std::thread([this] { loaderLoop(); });
}

ResourceMgr::~ResourceMgr() {
    {
        std::lock_guard queue(queueLock_);
        // Set under the queue lock, so that the loader cannot test its wake condition, miss the
        // change and then sleep through the notification.
        stopping_ = true;
    }
    wake_.notify_all();
    // Returns once the loader has left its loop. A read in progress ends early, since
    // readingCancelled also turns true on stopping_.
    loader_.join();
    // While the cache the packs leave still exists.
    releaseLoaderReferences();
}

Base::RCRef<Resource> ResourceMgr::findCached(const Base::VariantList& key) const {
    std::lock_guard cache(cacheLock_);
    // The first match wins. The returned reference keeps the resource alive even if its entry
    // leaves the cache right afterwards.
    for (const CacheEntry& entry : cache_)
        if (sameKey(entry.key, key)) return entry.resource;
    return nullptr;
}

void ResourceMgr::addToCache(const CacheEntry& entry) {
    std::lock_guard cache(cacheLock_);
    cache_.push_back(entry);
}

void ResourceMgr::uncache(const Resource* resource) {
    std::vector<Base::RCRef<Resource>> removed;  // released after the lock
    std::lock_guard cache(cacheLock_);
    for (size_t i = 0; i < cache_.size();) {
        if (cache_[i].resource.get() == resource) {
            removed.push_back(std::move(cache_[i].resource));
            // The last entry fills the gap, so the index stays where it is to test the entry moved
            // in. The order of the cache is not kept.
            cache_[i] = std::move(cache_.back());
            cache_.pop_back();
        } else {
            ++i;
        }
    }
}

void ResourceMgr::clearCache() {
    std::vector<CacheEntry> removed;  // released after the lock
    std::lock_guard cache(cacheLock_);
    removed.swap(cache_);
}

size_t ResourceMgr::cacheSize() const {
    std::lock_guard cache(cacheLock_);
    return cache_.size();
}

size_t ResourceMgr::queueLength() {
    std::lock_guard queue(queueLock_);
    return queue_.size();
}

// The mode is part of the key, so a file cached under another mode is not found. Unlike the other
// lookups, this one falls back to opening the file itself.
Base::RCRef<ResFile> ResourceMgr::getFile(const std::string& name, uint32_t mode) {
    auto cached = findCachedAs<ResFile>({intValue(resFile), stringValue(name), intValue(int32_t(mode))});
    if (cached) {
        if (Base::RCRef<ResFile> again = cached->openAgain()) return again;
    }
    return Base::RCRef<ResFile>(new ResFile(name, mode));
}

Base::RCRef<ResParticle> ResourceMgr::getParticle(const std::string& name) {
    auto cached = findCachedAs<ResParticle>({intValue(resParticle), stringValue(name)});
    const auto& copy = ResourceLoaders::instance().copyParticleSystem;
    if (!cached || !cached->system || !copy) return nullptr;
    // The user gets a new wrapper around a copy of the system; the cached one stays as it was
    // loaded.
    Base::RCRef<ResParticle> particle(new ResParticle);
    particle->system = copy(*cached->system);
    return particle;
}

Base::RCRef<ResGeo> ResourceMgr::getGeo(const std::string& second, const std::string& third,
                                        const std::string& name, const std::string& fourth) {
    // The mesh name is the third parameter but the first text of the key, as in a pack header:
    // type, name, instance, textures folder, colours.
    return findCachedAs<ResGeo>({intValue(resGeometry), stringValue(name), stringValue(second),
                                 stringValue(third), stringValue(fourth)});
}

Base::RCRef<ResImage> ResourceMgr::getImage(const std::string& name, int32_t flags) {
    return findCachedAs<ResImage>({intValue(resImage), stringValue(name), intValue(flags)});
}

// Goes round the cache both ways: each call loads the image again, and the result is not added.
Base::RCRef<ResImage> ResourceMgr::createImage(const std::string& name, int32_t flags) {
    const auto& load = ResourceLoaders::instance().loadImage;
    if (!load) throw Base::Errors::Simple("No image loader is registered for \"" + name + "\"");
    Base::RCRef<ResImage> image(new ResImage);
    image->image = load(name, flags);
    return image;
}

Base::RCRef<ResVideo> ResourceMgr::getVideo(const std::string& name) {
    const auto& open = ResourceLoaders::instance().openVideo;
    if (open) return open(name);
    // Without a video subsystem the caller still gets an object to call, one that plays nothing.
    return Base::RCRef<ResVideo>(new ResVideo);
}

Base::RCRef<ResFont> ResourceMgr::getFont(const std::string& name, bool flag) {
    return findCachedAs<ResFont>({intValue(resFont), stringValue(name), Base::boolValue(flag)});
}

Base::RCRef<ResAnimR> ResourceMgr::getAnim(const std::string& name) {
    auto cached = findCachedAs<ResAnimR>({intValue(resAnimation), stringValue(name)});
    const auto& copy = ResourceLoaders::instance().copyAnimation;
    if (!cached || !cached->animation || !copy) return nullptr;
    // The wrapper is made empty first, because the copy needs it as the owner its events come
    // from.
    Base::RCRef<ResAnimR> resource(new ResAnimR(nullptr));
    resource->animation = copy(*cached->animation, resource.get());
    return resource;
}

Base::RCRef<Resource> ResourceMgr::getTech(const std::string& name, const TechDefines* defines) {
    Base::VariantList key = {intValue(resTechnique), stringValue(name)};
    if (defines) {
        // The map yields the defines sorted by name, and a lookup succeeds only if the pack header
        // lists them in that order. Defines B=1 and A=2 give type, name, "A", "2", "B", "1". Null
        // and empty defines give the same key.
        for (const auto& [define, value] : *defines) {
            key.push_back(stringValue(define));
            key.push_back(stringValue(value));
        }
    }
    auto cached = findCachedAs<ResTech>(key);
    const auto& create = ResourceLoaders::instance().createTechInstance;
    if (!cached || !create) return nullptr;
    return create(*cached);
}

// The lookup for keys held as data. A key too short for its kind gives null, as do the kinds not
// listed, techniques among them.
Base::RCRef<Resource> ResourceMgr::getByType(const Base::VariantList& key) {
    using ResourceKeys::textAt;
    if (key.empty()) return nullptr;
    switch (key[0].asInt()) {
        case resFile: {
            if (key.size() < 3) return nullptr;
            // Keys come from data: a file may be read, but not written nor opened as a pack,
            // which would make every later open of this thread come from it.
            auto mode = uint32_t(key[2].asInt());
            if (mode & (modeWrite | modeAsync)) return nullptr;
            return getFile(textAt(key, 1), mode);
        }
        case resGeometry:
            if (key.size() < 5) return nullptr;
            return getGeo(textAt(key, 2), textAt(key, 3), textAt(key, 1), textAt(key, 4));
        case resImage:
            if (key.size() < 3) return nullptr;
            return getImage(textAt(key, 1), key[2].asInt());
        case resFont:
            if (key.size() < 3) return nullptr;
            return getFont(textAt(key, 1), key[2].asBool());
        case resParticle:
            if (key.size() < 2) return nullptr;
            return getParticle(textAt(key, 1));
        case resAnimation:
            if (key.size() < 2) return nullptr;
            return getAnim(textAt(key, 1));
        default: return nullptr;
    }
}

void ResourceMgr::requestPack(const std::string& packName, PackCallback callback, void* context,
                              bool compressed) {
    {
        std::lock_guard queue(queueLock_);
        // The last value is the cancelled flag. The callback will run on the loader thread.
        queue_.push_back({std::move(callback), packName, context, compressed, false});
    }
    wake_.notify_one();
}

// The name is ignored: the wait is for the whole queue to empty.
void ResourceMgr::waitAll(const std::string&) {
    std::unique_lock queue(queueLock_);
    if (queue_.empty()) return;
    queue.unlock();
    setMbPerSec(waitingMbPerSec);
    // The loader needs the main lock to run a callback, so waiting with it held would never end.
    // It is not taken again before returning.
    if (mainLock_.heldByThisThread()) mainLock_.unlock();
    queue.lock();
    idle_.wait(queue, [this] { return queue_.empty(); });
    queue.unlock();
    // The waiting speed was never stored in rate_, which therefore still holds the rate to go back
    // to; 0 means none has been set yet.
    if (float rate = rate_.load(); rate > 0) setMbPerSec(rate);
}

void ResourceMgr::cancelPack(const std::string& packName) {
    {
        std::lock_guard queue(queueLock_);
        // Marks the first request of that name not yet cancelled, so two requests for one pack
        // take two calls. The request is marked rather than erased because the loader relies on
        // the one it reads staying at the front.
        auto request = std::find_if(queue_.begin(), queue_.end(), [&](const PackRequest& r) {
            return !r.cancelled && r.name == packName;
        });
        if (request != queue_.end()) request->cancelled = true;
    }
    unlock(packName);
}

void ResourceMgr::lock(const std::string&) {
    mainLock_.lock();
}

void ResourceMgr::unlock(const std::string&) {
    if (mainLock_.heldByThisThread()) mainLock_.unlock();
}

bool ResourceMgr::readingCancelled() {
    std::lock_guard queue(queueLock_);
    return stopping_ || (!queue_.empty() && queue_.front().cancelled);
}

void ResourceMgr::loaderLoop() {
    std::unique_lock queue(queueLock_);
    for (;;) {
        wake_.wait(queue, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        // Copied so that the read runs with the queue unlocked, and requests can be added or
        // cancelled meanwhile.
        const std::string name = queue_.front().name;
        const bool compressed = queue_.front().compressed;
        queue.unlock();

        Base::RCRef<ResPack> pack = loadRequested(name, compressed);
        {
            // Main lock before queue lock, the order the class requires.
            std::lock_guard main(mainLock_);
            std::lock_guard front(queueLock_);
            PackRequest request = queue_.front();
            // Tested again here, since the request may have been cancelled while its pack was
            // being read.
            if (!request.cancelled && !stopping_) {
                // An exception leaving the thread's function would end the program.
                try {
                    request.callback(request.name, request.context, pack);
                } catch (const std::exception& error) {
                    Base::writeDiagnostic("Pack \"" + name + "\" callback failed: " + error.what());
                }
            }
            // Before the request leaves the queue: a waitAll that returns finds it handed over.
            handToMainThread(std::move(pack));
            queue_.pop_front();
            if (queue_.empty()) idle_.notify_all();
        }
        queue.lock();
    }
}

// A pack that fails to read is reported and handed on empty, so that its requester still hears
// of it.
Base::RCRef<ResPack> ResourceMgr::loadRequested(const std::string& packName, bool compressed) {
    Base::RCRef<ResPack> pack(new ResPack(this));
    try {
        readPack(packName, compressed, *pack);
        return pack;
    } catch (const std::exception& error) {
        Base::writeDiagnostic(error.what());
        // The half-read pack goes to the main thread too, so that what it holds is not destroyed
        // on this one.
        handToMainThread(std::move(pack));
        return Base::RCRef<ResPack>(new ResPack(this));
    }
}

// Callers must move their reference in: a copy left behind would raise the count to 2, and a pack
// nobody wants would stay in the cache.
void ResourceMgr::handToMainThread(Base::RCRef<ResPack> pack) {
    // Packs are never cached: a pack only the loader holds stays so.
    if (pack->refCount() == 1) pack->leaveCache();
    std::lock_guard letGo(letGoLock_);
    letGo_.push_back(std::move(pack));
}

void ResourceMgr::releaseLoaderReferences() {
    std::vector<Base::RCRef<ResPack>> released;  // destroyed after the lock
    std::lock_guard letGo(letGoLock_);
    // Swapping keeps the lock short, so the loader can hand over more packs while these are
    // destroyed.
    released.swap(letGo_);
}
