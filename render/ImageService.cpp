/*
 * Makes and locks image textures through the render device, picks the current frame of animated
 * images, and reads and writes image files. An open file is kept in a map under the calling
 * thread's id, so open, read, write, bytesLeft and close for one image must run on the same
 * thread. The mutex guards the map alone: the lookup releases it before the file itself is read or
 * written.
 */
#include "render/ImageService.h"

#include "core/base/Errors.h"
#include "core/entity/EntityHost.h"
#include "core/res/ResFile.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "render/IMAGE.h"
#include "render/IRender.h"

#include <cmath>
#include <cstdio>

namespace {

// The engine's texture format of an image format; -1 for none.
int32_t textureFormatOf(int32_t imageFormat) {
    using namespace ImageFormat;
    switch (imageFormat) {
        case r5g6b5: return 0;
        case a1r5g5b5: return 1;
        case a4r4g4b4: return 2;
        case a8r8g8b8:
        case afrfgfbf:
        case compressed: return 3;
        case dxt1: return 12;
        case dxt3: return 13;
        case dxt5: return 14;
        case l16: return 5;
        default: return -1;
    }
}

}  // namespace

Base::RCRef<IResTexture> ImageService::createTexture(int32_t width, int32_t height, int32_t depth,
                                                     int32_t levels, int32_t imageFormat, bool cube,
                                                     bool volume) {
    const int32_t format = textureFormatOf(imageFormat);
    if (format < 0 || !g_render) return nullptr;
    // Volume wins when both flags are set.
    const int32_t kind = volume ? 3 : cube ? 2 : 1;
    Base::RCRef<IResTexture> texture;
    g_render->createTexture(texture, width, height, depth, levels, format, kind, false);
    return texture;
}

void* ImageService::lockLevel(IResTexture& texture, int32_t level, int32_t face) {
    int32_t pitch = 0, slicePitch = 0;
    // Both pitches are dropped, so the caller gets the address alone; a negative face means face
    // 0.
    return texture.lock(level, face < 0 ? 0 : face, pitch, slicePitch);
}

void ImageService::unlockLevel(IResTexture& texture, int32_t level, int32_t face) {
    texture.unlock(level, face < 0 ? 0 : face);
}

void ImageService::animate(IMAGE& image) {
    const float rate = image.getFrameRate();
    if (rate == 0) return;
    const double clock = hostGameClock();
    // With a rate of 0.5 and a clock of 10.3, 128.75 is cut to 128; an image of 10 frames then
    // shows frame 8.
    const double frame = std::trunc(clock * double(rate) * 25.0);
    if (!std::isfinite(frame)) return;
    // The remainder is taken in double because the running frame number can outgrow an int32_t.
    image.setFrame(int32_t(std::fmod(frame, double(image.getFrameCount()))));
}

IMSRV& IMSRV::instance() {
    static IMSRV service;
    return service;
}

bool IMSRV::open(const std::string& name, bool forWriting, bool tga) {
    // Drops this thread's earlier file first, so a failed open leaves the thread with none.
    close();
    OpenFile open;
    open.path = Settings::instance().getString("system", "resourcePath") + "\\" + name +
                (tga ? ".tga" : ".atx");
    open.file = ResourceMgr::instance().getFile(open.path,
                                                forWriting ? modeWrite : modeRead | modeInMemory);
    if (!open.file || !open.file->isOpen()) return false;
    // Taken only after the file is open, so that a slow open does not hold up the lookups of other
    // threads.
    std::lock_guard lock(openFilesLock_);
    openFiles_[std::this_thread::get_id()] = std::move(open);
    return true;
}

void IMSRV::close() {
    OpenFile closed;  // released after the lock
    std::lock_guard lock(openFilesLock_);
    const auto found = openFiles_.find(std::this_thread::get_id());
    if (found == openFiles_.end()) return;
    closed = std::move(found->second);
    openFiles_.erase(found);
}

const IMSRV::OpenFile* IMSRV::thisThreadsFile() const {
    std::lock_guard lock(openFilesLock_);
    const auto found = openFiles_.find(std::this_thread::get_id());
    // The pointer outlives the lock: map entries do not move when other threads insert or erase
    // theirs, and only this thread's own open or close removes this one.
    return found == openFiles_.end() ? nullptr : &found->second;
}

int32_t IMSRV::read(void* buffer, int32_t bytes) {
    const OpenFile* open = thisThreadsFile();
    if (!open || bytes <= 0) return 0;
    return int32_t(open->file->file().read(buffer, uint32_t(bytes)));
}

void IMSRV::write(const void* buffer, int32_t bytes) {
    const OpenFile* open = thisThreadsFile();
    if (!open) throw Base::Errors::Simple("Writing an image failed: no image file is open");
    AFILE& file = open->file->file();
    if (!file.file || std::fwrite(buffer, 1, size_t(bytes), file.file) != size_t(bytes))
        throw Base::Errors::Simple("Writing \"" + open->path + "\" failed");
    // fwrite bypasses the file object, so the position that bytesLeft relies on is moved on by
    // hand.
    file.position += bytes;
}

int64_t IMSRV::bytesLeft() const {
    const OpenFile* open = thisThreadsFile();
    if (!open) return 0;
    const AFILE& file = open->file->file();
    return file.size > file.position ? file.size - file.position : 0;
}
