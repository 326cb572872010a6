#include "core/base/Errors.h"
#include "core/res/FileStreams.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/Settings.h"
#include "render/GeoSrv.h"
#include "render/RENDER.h"
#include "render/RGEO.h"

namespace {

// The garage surrounds the car it shows: it is drawn with the opaque elements, before the car,
// not sorted with the car by distance for the sake of its translucent panes.
constexpr const char* garageMesh = "scene\\garage\\loc_garage_H_geo";

// The geometry with the service it was read through, which releases its device buffers; an
// instance drawing it lends its own service for the draw.
struct LoadedGeometry {
    LoadedGeometry(std::shared_ptr<GeoSrv> creator, double noHit)
        : service(std::move(creator)), geometry(*service, noHit) {}
    ~LoadedGeometry() { geometry.setService(service.get()); }

    std::shared_ptr<GeoSrv> service;
    RGEO geometry;
};

const bool loaderRegistered = [] {
    ResourceLoaders::instance().loadGeometry = [](const ResourceLoaders::GeoNames& names,
                                                  const ResGeo* sharedWith, ResGeo& into) {
        into.geometry = GeoLoader::instance().loadMesh(names.third, names.second, names.name,
                                                       names.fourth, sharedWith, into.service);
    };
    return true;
}();

}  // namespace

GeoLoader& GeoLoader::instance() {
    static GeoLoader loader;
    return loader;
}

std::shared_ptr<IGEO> GeoLoader::loadMesh(const std::string& texturesFolder,
                                          const std::string& instance, const std::string& name,
                                          const std::string&, const ResGeo* source,
                                          std::shared_ptr<GeoSrv>& service) {
    RENDER& render = *RENDER::instance();
    const bool alwaysOpaque = name == garageMesh;
    if (source && source->geometry && source->service) {
        service = source->service->share();
        service->createTechniques(*source->geometry, alwaysOpaque);
        return source->geometry;
    }
    const std::string path =
        Settings::instance().getString("system", "resourcePath") + "\\" + name + ".agm";
    aifstream in;
    if (!in.open(path, modeRead | modeInMemory))
        throw Base::Errors::Simple(
            Base::formatString("The mesh \"%s\" cannot be opened", path.c_str()));
    std::string instanceFolder = texturesFolder;
    if (!instance.empty())
        instanceFolder = name.substr(0, name.find_last_of('\\') + 1) + instance + "\\";
    GeoSrv::setFolders(texturesFolder, instanceFolder);
    service = std::make_shared<GeoSrv>(render, &in, render.device() != nullptr);
    try {
        auto holder = std::make_shared<LoadedGeometry>(service, 2.0);
        service->detachFile();
        service->createTechniques(holder->geometry, alwaysOpaque);
        return std::shared_ptr<IGEO>(holder, &holder->geometry);
    } catch (const Base::Errors::Unknown& error) {
        service.reset();
        throw Base::Errors::Simple(
            Base::formatString("The mesh \"%s\" is corrupt: %s", path.c_str(), error.what()));
    }
}
