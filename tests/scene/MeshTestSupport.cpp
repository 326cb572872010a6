/*
 * Turns mesh descriptions made in a test into geometry in the resource cache, and into mesh nodes
 * that refer to it by name. cacheMeshes encodes each description to bytes, installs a loader that
 * parses those bytes, then writes and loads a pack listing the names. makeMesh works from the
 * other end: it has a node load a hand-patched record that carries one of the names. The loader
 * refers back to the fixture, whose byte map has to hold each name it is asked for.
 */
#include "scene/MeshTestSupport.h"

#include "core/base/StreamEncoders.h"
#include "core/base/Streams.h"
#include "core/res/ResourceMgr.h"
#include "render/GeoSrv.h"
#include "render/RGEO.h"

namespace {

// The geometry keeps the service it releases its device buffers through, as the engine's loader
// arranges it.
struct HeldGeometry {
    // The service is declared before the geometry, so it is initialised first and destroyed last;
    // the geometry's constructor already needs it.
    explicit HeldGeometry(std::shared_ptr<GeoSrv> creator) : service(std::move(creator)), geometry(*service, 2.0) {}
    ~HeldGeometry() { geometry.setService(service.get()); }
    std::shared_ptr<GeoSrv> service;
    RGEO geometry;
};

}  // namespace

void MeshTest::cacheMeshes(const std::map<std::string, Formats::AgmMeshDesc>& meshes) {
    for (const auto& [name, mesh] : meshes) bytes_[name] = Formats::agmBytes(mesh);
    loaders_->loadGeometry = [this](const ResourceLoaders::GeoNames& names, const ResGeo*,
                                    ResGeo& into) {
        // A name that was never cached makes at() throw.
        const Formats::Bytes& file = bytes_.at(names.name);
        aimstream in(file.data(), int32_t(file.size()));
        auto service = std::make_shared<GeoSrv>(*RENDER::instance(), &in);
        auto held = std::make_shared<HeldGeometry>(service);
        // The service lives on in the resource after this function's local stream is gone, so it
        // is detached from the file here.
        service->detachFile();
        service->createTechniques(held->geometry);
        // This pointer addresses the geometry but shares ownership of the whole holder, so the
        // service survives as long as the geometry is in use.
        into.geometry = std::shared_ptr<IGEO>(held, &held->geometry);
        into.service = service;
    };
    Formats::PackWriter writer;
    for (const auto& entry : meshes)
        writer.addEntry({Base::intValue(resGeometry), Base::stringValue(entry.first),
                         Base::stringValue(""), Base::stringValue("im\\"), Base::stringValue("")});
    folder_.writePack("meshes", writer);
    pack_ = ResourceMgr::instance().loadPack("meshes", false);
}

// A mesh record is the transform's, then the geometry names and the light name.
Base::RCRef<Node::Mesh> MeshTest::makeMesh(const std::string& geometryName) {
    Base::RCRef<Node::Mesh> mesh = make<Node::Mesh>(geometryName, "Mesh");
    aocstream counter;
    mesh->save(counter);
    // The first save only measures the record. If it takes 100 bytes, the three empty names are
    // its last three, so rewriting starts at 97; the extra room takes the longer name.
    std::vector<uint8_t> record(size_t(counter.tell()) + geometryName.size() + 8);
    aomstream out(record.data(), int32_t(record.size()));
    mesh->save(out);
    out.seek(counter.tell() - 3);  // past the transform, before the three empty names
    writeString(out, geometryName);
    writeString(out, "");
    writeString(out, "");
    // Only the bytes written are offered for reading, not the spare end of the buffer.
    aimstream in(record.data(), out.tell());
    mesh->load(in);
    return mesh;
}

Formats::AgmMeshDesc boxMesh(const Vector3& half) {
    Formats::AgmMeshDesc mesh;
    mesh.materials.push_back({"box", "", {}});
    Formats::AgmStreamDesc stream;
    // The bits of i choose the signs for x, y and z: corner 5 (binary 101) is at +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        stream.positions.push_back({i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                    i & 4 ? half.z : -half.z});
    Formats::AgmPartDesc part;
    part.values.flags = GeoPartFlags::drawn | GeoPartFlags::singleSided;
    // Each face's corners run clockwise seen from outside.
    const std::array<std::array<uint32_t, 4>, 6> faces = {{{0, 2, 3, 1},
                                                           {4, 5, 7, 6},
                                                           {0, 1, 5, 4},
                                                           {2, 6, 7, 3},
                                                           {0, 4, 6, 2},
                                                           {1, 3, 7, 5}}};
    // Each face is split along the diagonal from its first corner: {0, 2, 3, 1} gives triangles 0
    // 2 3 and 0 3 1, which keep the winding.
    for (const auto& f : faces) {
        part.triangles.push_back({f[0], f[1], f[2]});
        part.triangles.push_back({f[0], f[2], f[3]});
    }
    mesh.streams.push_back(stream);
    mesh.parts.push_back(part);
    return mesh;
}
