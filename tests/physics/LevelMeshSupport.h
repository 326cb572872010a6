/*
 * Turns a flat list of named triangles into a mesh description, loads it through the mesh writer
 * and reader, and wraps the result in a level shape for collision tests. levelMeshDesc groups the
 * triangles by surface name, LevelMesh owns the loaded geometry together with the shape that
 * points into it, and levelContacts runs a chosen collider over a convex shape and such a mesh.
 */
#pragma once

#include "core/base/RCObject.h"
#include "formats/AgmWriter.h"
#include "physics/GeomBSP.h"
#include "physics/GeomContact.h"
#include "physics/GeomShape.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// A triangle of a level's surface.
struct SurfaceTriangle {
    std::string surface;
    std::array<Vector3, 3> corners;
};

// The mesh of the triangles: one part per surface, named by its material.
inline Formats::AgmMeshDesc levelMeshDesc(const std::vector<SurfaceTriangle>& triangles,
                                          bool queryTree = true) {
    Formats::AgmMeshDesc mesh;
    mesh.queryTree = queryTree;
    Formats::AgmStreamDesc stream;
    for (const SurfaceTriangle& triangle : triangles) {
        // Materials and parts are pushed together, so one index serves both: for surfaces a, b, a
        // the third triangle finds index 0 and joins part 0.
        size_t material = 0;
        while (material < mesh.materials.size() &&
               mesh.materials[material].name != triangle.surface)
            ++material;
        if (material == mesh.materials.size()) {
            mesh.materials.push_back({triangle.surface, "", {}});
            Formats::AgmPartDesc part;
            part.values.flags = GeoPartFlags::drawn;
            part.values.material = int32_t(material);
            mesh.parts.push_back(part);
        }
        // Corners are not shared between triangles. Each triangle adds three positions, so the
        // second one gets the indices 3, 4 and 5.
        const uint32_t first = uint32_t(stream.positions.size());
        stream.positions.insert(stream.positions.end(), triangle.corners.begin(),
                                triangle.corners.end());
        mesh.parts[material].triangles.push_back({first, first + 1, first + 2});
    }
    mesh.streams.push_back(stream);
    return mesh;
}

// A level mesh read from the writer's bytes, placed in the world as a level shape.
struct LevelMesh {
    explicit LevelMesh(const Formats::AgmMeshDesc& desc,
                       const Transform& frame = Transform::identity)
        : loaded(std::make_unique<LoadedMesh>(desc)), shape(new GeomBSP) {
        shape->geometry = &loaded->geometry;
        shape->setTransform(frame);
    }
    explicit LevelMesh(const std::vector<SurfaceTriangle>& triangles,
                       const Transform& frame = Transform::identity)
        : LevelMesh(levelMeshDesc(triangles), frame) {}

    // The shape holds the plain address of the geometry in here. Members are destroyed in reverse
    // order, so the shape's reference goes first; a reference kept elsewhere must not use the
    // geometry after that.
    std::unique_ptr<LoadedMesh> loaded;
    Base::RCRef<GeomBSP> shape;
};

// The contacts a collider reports for a convex shape against a level mesh.
template <class Collider>
std::vector<GeomContact> levelContacts(GeomShape& convex, GeomShape& mesh) {
    Collider collider;
    std::vector<GeomContact> contacts;
    auto collect = [](void* user, GeomShape*, GeomShape*, const GeomContact& contact) {
        static_cast<std::vector<GeomContact>*>(user)->push_back(contact);
    };
    // The collider's returned count has to match the number of callbacks it made.
    int32_t reported = collider.collide(&convex, &mesh, collect, &contacts);
    EXPECT_EQ(reported, int32_t(contacts.size()));
    return contacts;
}
