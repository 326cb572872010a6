#pragma once

#include "render/IMAGE.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The image name.atx, or name.tga when tga is set, through the engine's image service; null
// when the file cannot be opened. Throws Base::Errors::Simple when it cannot be read.
std::unique_ptr<IMAGE> loadImage(const std::string& name, bool withTexture, bool tga);

// The images the engine loaded, owned until released. Loads come from the main thread and the
// loader thread, so the table takes a lock.
class ImageCache {
public:
    // Made on first use and never destroyed: images may outlive every other static.
    static ImageCache& instance();

    // A new image, also for a name loaded before: the .atx file, else the .tga file; null when
    // neither opens.
    IMAGE* load(const std::string& name, bool withTexture);
    // Deletes the image; one that is not in the table is ignored.
    void release(IMAGE* image);
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<IMAGE>> images_;
};
