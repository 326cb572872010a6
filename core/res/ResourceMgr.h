#pragma once

#include "core/res/IResourceMgr.h"
#include "core/res/ReentrantLock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The process's resource manager. Locks, always taken in this order: the main lock (held while a
// callback runs and while the main thread inspects a request), the queue lock, the cache lock.
class ResourceMgr : public IResourceMgr {
public:
    // The one manager of the process, made on first use.
    static ResourceMgr& instance();

    // mbPerSec: the rate of background reading; 0 takes "system"/"mbPerSec" when the first pack is
    // read. Starts the loader thread.
    explicit ResourceMgr(float mbPerSec = 0);
    // Stops the loader thread after the pack it is reading; queued requests are dropped.
    ~ResourceMgr() override;
    ResourceMgr(const ResourceMgr&) = delete;
    ResourceMgr& operator=(const ResourceMgr&) = delete;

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

    void requestPack(const std::string& packName, PackCallback callback, void* context,
                     bool compressed) override;
    // An unopenable pack is empty (and said so on stderr). A truncated or corrupt one throws
    // Base::Errors::Simple naming the pack and the entry; what it had read leaves the cache. An
    // entry of a kind without a loader is skipped with its files, leaving a null resource in the
    // pack and nothing in the cache.
    Base::RCRef<ResPack> loadPack(const std::string& packName, bool compressed) override;
    void waitAll(const std::string& packName) override;
    void cancelPack(const std::string& packName) override;
    void lock(const std::string& packName) override;
    void unlock(const std::string& packName) override;
    void clearCache() override;

    // The rate of pack reading from now on, given at once to the pack being read; a rate not above
    // 0 throws Base::Errors::Simple.
    void setLoadRate(float mbPerSec);

    // Removes every cache entry of the resource.
    void uncache(const Resource* resource);
    size_t cacheSize() const;
    // Pack requests queued, the one being read included.
    size_t queueLength();

    // Drops the packs the loader thread has let go of since the last call. The main thread calls
    // it at a fixed point of its frame: a resource whose last reference the loader held is
    // destroyed there, never on the loader thread, since destroying techniques and meshes
    // touches the main thread's device state.
    void releaseLoaderReferences();

private:
    struct CacheEntry {
        Base::RCRef<Resource> resource;
        Base::VariantList key;
    };
    struct PackRequest {
        PackCallback callback;
        std::string name;
        void* context;
        bool compressed;
        bool cancelled;
    };

    Base::RCRef<Resource> findCached(const Base::VariantList& key) const;
    template <class T>
    Base::RCRef<T> findCachedAs(const Base::VariantList& key) const {
        return Base::dynamicRefCast<T>(findCached(key));
    }
    void addToCache(const CacheEntry& entry);

    // Creates the resource of one pack entry (null for the kinds without one).
    Base::RCRef<Resource> createPackEntry(const Base::VariantList& header,
                                          const std::vector<CacheEntry>& entriesSoFar);
    // The front request was cancelled, or the manager is stopping.
    bool readingCancelled();
    void useConfiguredRate();

    void loaderLoop();
    Base::RCRef<ResPack> loadRequested(const std::string& packName, bool compressed);
    // Fills the pack with the entries of "PC\<name>.pak"; on a read error it holds those read.
    void readPack(const std::string& packName, bool compressed, ResPack& into);
    // Keeps the loader's reference for releaseLoaderReferences. A pack nobody else holds leaves
    // the cache at once, as it would had it been destroyed.
    void handToMainThread(Base::RCRef<ResPack> pack);

    ReentrantLock mainLock_;
    ReentrantLock queueLock_;
    mutable ReentrantLock cacheLock_;
    std::condition_variable_any wake_;
    std::condition_variable_any idle_;
    std::deque<PackRequest> queue_;
    bool stopping_ = false;
    const float givenRate_;
    std::atomic<float> rate_{0.0f};
    std::vector<CacheEntry> cache_;
    std::mutex letGoLock_;  // taken last, after any of the locks above
    std::vector<Base::RCRef<ResPack>> letGo_;
    std::thread loader_;  // last: it starts once everything above exists
};
