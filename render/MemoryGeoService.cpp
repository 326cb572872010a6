/*
 * Parses a mesh without a render device, through a service that only hands over the stream's
 * bytes. The service and the geometry live in one holder, built and then detached from the stream.
 */
#include "render/MemoryGeoService.h"

#include "core/base/Errors.h"
#include "core/res/FileStreams.h"
#include "render/RGEO.h"

namespace {

struct MemoryGeometry {
    // The geometry can read only while it is being constructed; after detach the service answers 0
    // bytes, so the caller's stream may end before the geometry does.
    explicit MemoryGeometry(aistream& in) : service(&in), geometry(service, LevelGeometry::noHit) {
        service.detach();
    }

    MemoryGeoService service;  // first: the geometry releases its resources through it
    RGEO geometry;
};


}  // namespace

int32_t MemoryGeoService::read(void* buffer, int32_t bytes) {
    return file_ ? file_->read(buffer, bytes) : 0;
}

int32_t MemoryGeoService::bytesLeft() const { return file_ ? file_->size() - file_->tell() : 0; }

std::shared_ptr<IGEO> readMemoryGeometry(aistream& in, const std::string& name) {
    try {
        auto holder = std::make_shared<MemoryGeometry>(in);
        // Points at the geometry but shares ownership of the whole holder, which keeps the service
        // alive.
        return std::shared_ptr<IGEO>(holder, &holder->geometry);
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple(
            Base::formatString("The mesh \"%s\" is corrupt: %s", name.c_str(), error.what()));
    }
}

std::shared_ptr<IGEO> loadMemoryGeometry(const std::string& path) {
    aifstream in;
    if (!in.open(path, modeRead | modeInMemory))
        throw Base::Errors::Simple(
            Base::formatString("The mesh \"%s\" cannot be opened", path.c_str()));
    return readMemoryGeometry(in, path);
}
