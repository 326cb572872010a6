/*
 * Gives a font its file access, its texture pages and its glyph drawing. createFont makes a
 * service and builds the font on it; the font file is read through openFile, read, bytesLeft and
 * closeFile. Pages are images kept in pages_, and drawGlyph picks one by index and draws a
 * textured quad with the current technique.
 */
#include "render/AFNSERV.h"

#include "core/res/ResFile.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "render/IMAGE.h"
#include "render/IRender.h"
#include "render/NuboFontImpl.h"
#include "render/RTech.h"

namespace {

// Font entries of packs.
const bool fontLoaderRegistered = [] {
    // Initialising the constant runs this assignment during static initialisation, without an
    // explicit call.
    ResourceLoaders::instance().loadFont = [](const std::string& name, bool flag, ResFont& into) {
        into.font = AFNSERV::createFont(name, flag, into.service);
    };
    return true;
}();

// Triangle fan, as IRender numbers its primitives.
constexpr int32_t triangleFan = 1;

}  // namespace

// Without useTechnique none is looked up here; setTechnique can supply one.
AFNSERV::AFNSERV(bool useTechnique) : useTechnique_(useTechnique) {
    if (useTechnique_) technique_ = Tech::find("font");
}

AFNSERV::~AFNSERV() = default;

void AFNSERV::setTechnique(Tech* technique) {
    technique_ = technique;
}

std::shared_ptr<NuboFont> AFNSERV::createFont(const std::string& name, bool useTechnique,
                                              std::shared_ptr<AFNSERV>& service) {
    service = std::make_shared<AFNSERV>(useTechnique);
    std::unique_ptr<NuboFont> font = NuboFontImpl::create(name, *service);
    // The font holds the service, from which it removes its pages when it goes.
    return std::shared_ptr<NuboFont>(font.release(), [held = service](NuboFont* gone) {
        // The font is deleted while the captured pointer still keeps its service alive.
        delete gone;
    });
}

void AFNSERV::drawGlyph(int32_t, int32_t, int32_t page, const float* vertices) {
    if (!technique_ || !g_render || page < 0 || size_t(page) >= pages_.size()) return;
    const Base::RCRef<ResImage>& image = pages_[size_t(page)];
    if (!image || !image->image) return;
    float device[4][6];
    for (int corner = 0; corner < 4; ++corner) {
        // The source has five floats a corner, 20 in all, and the third is not used. Corner 2
        // reads positions from 10 and 11 and texture coordinates from 13 and 14.
        const float* source = vertices + corner * 5;
        device[corner][0] = source[0];
        device[corner][1] = source[1];
        device[corner][2] = 0;
        device[corner][3] = 1;
        device[corner][4] = source[3];
        device[corner][5] = source[4];
    }
    technique_->setTexture("tBase", image->image->getTexture());
    technique_->apply(0, true);
    // Four corners as a fan make the triangles 0-1-2 and 0-2-3, so they must come in order around
    // the quad.
    g_render->drawUP(triangleFan, 2, device);
}

int32_t AFNSERV::addPage(const char* name) {
    pages_.push_back(ResourceMgr::instance().getImage(name, 1));
    return int32_t(pages_.size()) - 1;
}

void AFNSERV::removePage(int32_t index) {
    // Later pages move down: removing 0 of three turns 1 and 2 into 0 and 1.
    if (index >= 0 && size_t(index) < pages_.size()) pages_.erase(pages_.begin() + index);
}

bool AFNSERV::openFile(const char* name) {
    // Dropped first, so after a failed open read and bytesLeft give 0.
    file_.reset();
    const std::string path = Settings::instance().getString("system", "resourcePath") + "\\" + name;
    Base::RCRef<ResFile> file = ResourceMgr::instance().getFile(path, modeRead | modeInMemory);
    if (!file || !file->isOpen()) return false;
    file_ = std::move(file);
    return true;
}

int32_t AFNSERV::read(void* buffer, int32_t bytes) {
    if (!file_ || bytes <= 0) return 0;
    return int32_t(file_->file().read(buffer, uint32_t(bytes)));
}

void AFNSERV::closeFile() {
    file_.reset();
}

int64_t AFNSERV::bytesLeft() const {
    if (!file_) return 0;
    const AFILE& file = file_->file();
    // A position at or past the end counts as nothing left.
    return file.size > file.position ? file.size - file.position : 0;
}
