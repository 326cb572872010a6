#pragma once

#include "core/res/ResFile.h"
#include "render/IMAGE_SRV.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

// The device half of the engine's image services: textures through the render device
// (g_render), the frame animation by the application's game clock.
class ImageService : public IMAGE_SRV {
public:
    // Image formats 3, 7 and 8 become A8R8G8B8 textures; ERGB and R32F have no texture format.
    Base::RCRef<IResTexture> createTexture(int32_t width, int32_t height, int32_t depth,
                                           int32_t levels, int32_t imageFormat, bool cube,
                                           bool volume) override;
    void* lockLevel(IResTexture& texture, int32_t level, int32_t face) override;
    void unlockLevel(IResTexture& texture, int32_t level, int32_t face) override;
    // Frame int(clock x rate x 25) of the image; a frame rate of 0 leaves the frame alone.
    void animate(IMAGE& image) override;
};

// The engine's image service: files under "system"/"resourcePath", opened through the resource
// manager, so that while a thread reads a pack its images come from the pack. Every thread has
// its own open file: an image loaded on the main thread never takes the file of the load in
// progress on the loader thread.
class IMSRV : public ImageService {
public:
    static IMSRV& instance();

    // Reading takes the whole file into memory: an image that stops short of its file's end
    // leaves the pack it came from in step.
    bool open(const std::string& name, bool forWriting, bool tga) override;
    void close() override;
    int32_t read(void* buffer, int32_t bytes) override;
    void write(const void* buffer, int32_t bytes) override;
    int64_t bytesLeft() const override;

private:
    struct OpenFile {
        Base::RCRef<ResFile> file;
        std::string path;
    };

    // Null when this thread has no file open.
    const OpenFile* thisThreadsFile() const;

    // Kept here rather than in a thread-local record: the first use of a thread-local object with
    // a destructor takes the dynamic loader's lock, which a library being loaded on another
    // thread holds for its whole load.
    mutable std::mutex openFilesLock_;
    std::map<std::thread::id, OpenFile> openFiles_;
};
