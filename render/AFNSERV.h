#pragma once

#include "core/base/RCObject.h"
#include "render/NuboFontService.h"

#include <memory>
#include <string>
#include <vector>

class NuboFont;
class ResFile;
class ResImage;
class Tech;

// The engine's font service, one per font: the .afn file under "system"/"resourcePath" through
// the resource manager, the pages as cached images with textures, and each glyph drawn as a fan
// of two triangles with the technique "font", the page on its texture "tBase".
class AFNSERV : public NuboFontService {
public:
    // With useTechnique the technique "font" is taken from the resource manager's cache.
    explicit AFNSERV(bool useTechnique);
    ~AFNSERV() override;
    AFNSERV(const AFNSERV&) = delete;
    AFNSERV& operator=(const AFNSERV&) = delete;

    // A new service handed to the caller and the font read through it; the font keeps the
    // service until it is gone. Throws Base::Errors::Simple naming the font when it cannot be read.
    static std::shared_ptr<NuboFont> createFont(const std::string& name, bool useTechnique,
                                                std::shared_ptr<AFNSERV>& service);

    // Vertices {x, y, z, u, v} reach the device as {x, y, 0, 1, u, v}. Nothing is drawn without
    // the technique or for a page the service does not hold.
    void drawGlyph(int32_t runIndex, int32_t glyphCode, int32_t page,
                   const float* vertices) override;
    // Keeps whatever the cache gives, also null: that page's glyphs are not drawn.
    int32_t addPage(const char* name) override;
    void removePage(int32_t index) override;
    // The file is read into memory, so that a font read from a pack leaves the pack in step.
    bool openFile(const char* name) override;
    int32_t read(void* buffer, int32_t bytes) override;
    void closeFile() override;
    int64_t bytesLeft() const override;

    Tech* technique() const { return technique_.get(); }
    // The GUI and the HUD draw their texts with techniques of their own.
    void setTechnique(Tech* technique);
    const std::vector<Base::RCRef<ResImage>>& pages() const { return pages_; }

private:
    Base::RCRef<Tech> technique_;
    bool useTechnique_;
    std::vector<Base::RCRef<ResImage>> pages_;
    Base::RCRef<ResFile> file_;
};
