/*
 * Loads images by name and owns them until they are released. Static initialisation puts a loader
 * function into ResourceLoaders; it hands out a shared pointer whose deleter gives the image back
 * to the table. A load opens the file, has RIMAGE read it and then stores the result under the
 * lock.
 */
#include "render/ImageCache.h"

#include "core/res/ResourceLoaders.h"
#include "render/ImageService.h"
#include "render/RIMAGE.h"

#include <algorithm>

namespace {

// Pack entries and ResourceMgr::createImage: any flags but 0 ask for textures.
const bool imageLoaderRegistered = [] {
    ResourceLoaders::instance().loadImage = [](const std::string& name,
                                               int32_t flags) -> std::shared_ptr<IMAGE> {
        IMAGE* image = ImageCache::instance().load(name, flags != 0);
        if (!image) return nullptr;
        return std::shared_ptr<IMAGE>(image,
                                      [](IMAGE* held) { ImageCache::instance().release(held); });
    };
    return true;
}();

}  // namespace

std::unique_ptr<IMAGE> loadImage(const std::string& name, bool withTexture, bool tga) {
    IMSRV& service = IMSRV::instance();
    if (!service.open(name, false, tga)) return nullptr;
    return std::make_unique<RIMAGE>(service, name, withTexture, tga);
}

ImageCache& ImageCache::instance() {
    static ImageCache* cache = new ImageCache;
    return *cache;
}

IMAGE* ImageCache::load(const std::string& name, bool withTexture) {
    std::unique_ptr<IMAGE> image = loadImage(name, withTexture, false);
    if (!image) image = loadImage(name, withTexture, true);
    if (!image) return nullptr;
    // Taken only after the reading, so a slow file in one thread does not keep the other from the
    // table.
    std::lock_guard lock(mutex_);
    images_.push_back(std::move(image));
    // The address stays valid when the vector grows, since the vector holds pointers.
    return images_.back().get();
}

void ImageCache::release(IMAGE* image) {
    std::unique_ptr<IMAGE> released;  // deleted after the lock
    std::lock_guard lock(mutex_);
    auto found =
        std::find_if(images_.begin(), images_.end(),
                     [image](const std::unique_ptr<IMAGE>& held) { return held.get() == image; });
    if (found == images_.end()) return;
    released = std::move(*found);
    images_.erase(found);
}

size_t ImageCache::size() const {
    std::lock_guard lock(mutex_);
    return images_.size();
}
