#pragma once

#include "formats/AgmWriter.h"
#include "scene/Mesh.h"
#include "scene/NodeTestSupport.h"
#include "support/NullRender.h"

#include <map>
#include <string>

// The null render device, made before the nodes and gone after them.
struct NullRenderFirst {
    NullRender null;
};

// Mesh nodes over meshes made in the test: a pack of the level holds their geometry entries,
// each read from the writer's bytes with a render service on the null device (no techniques, so
// every part draw is counted and then skipped).
class MeshTest : public NullRenderFirst, public NodeTest {
protected:
    // Puts the meshes in the cache under their names.
    void cacheMeshes(const std::map<std::string, Formats::AgmMeshDesc>& meshes);
    // A running mesh node whose geometry is the cached mesh of that name.
    Base::RCRef<Node::Mesh> makeMesh(const std::string& geometryName);

private:
    PackFolder folder_;
    ScopedLoaders loaders_;
    std::map<std::string, Formats::Bytes> bytes_;
    Base::RCRef<ResPack> pack_;
};

// A closed box of twelve triangles, front faces outside, about the origin; one single-sided part.
Formats::AgmMeshDesc boxMesh(const Vector3& half);
