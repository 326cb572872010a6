#include "builder/SampleCarBody.h"

#include "builder/CarBodyShell.h"
#include "builder/MeshParts.h"
#include "builder/SampleCarParts.h"
#include "builder/SampleImages.h"

#include <algorithm>
#include <cmath>

namespace Builder {

namespace {

// How far each level pushes the middle of a zone in, m.
constexpr float dentDepth[3] = {0, 0.06f, 0.16f};
constexpr float frontVariantOut = 0.03f;

// The images of the materials after the paint.
const char* const bodyImages[surfaceCount] = {nullptr,       "carGlass",    "carTrim",
                                              "carHeadLamp", "carTailLamp", "carTaxiSign"};

// The shares of the street's light that the paint and the glass mirror.
constexpr float paintReflectivity = 0.2f;
constexpr float glassReflectivity = 0.35f;

// Blends two 0xRRGGBB colours, t from 0 (the first) to 1.
uint32_t blend(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int32_t shift : {16, 8, 0}) {
        const float from = float((a >> shift) & 0xff), to = float((b >> shift) & 0xff);
        out |= uint32_t(std::lround(from + (to - from) * t)) << shift;
    }
    return out;
}

// The body's materials, numbered as the surfaces.
void addBodyMaterials(MeshParts& mesh, const std::string& paint) {
    for (int32_t s = 0; s < surfaceCount; ++s)
        mesh.addMaterial(bodyMaterialNames[s], bodyImages[s] ? bodyImages[s] : paint);
    mesh.reflectEnvironment(int32_t(Surface::paint), paintReflectivity);
    mesh.reflectEnvironment(int32_t(Surface::glass), glassReflectivity);
}

}  // namespace

Formats::AgmMeshDesc carBodyWithZones(const SampleCar& car, const std::string& paint) {
    const BodyProfile body(car);
    MeshParts mesh;
    addBodyMaterials(mesh, paint);
    const SurfaceTriangles panels = bodyPanels(body);
    for (int32_t s = 0; s < surfaceCount; ++s)
        mesh.addTriangles(mesh.addPart("Body", bodyMaterialNames[s], s, true), panels[size_t(s)]);
    const auto addZonePart = [&](const char* piece, int32_t level, Surface surface,
                                 const std::vector<MeshTriangle>& triangles) {
        mesh.addTriangles(
            mesh.addPart(piece, "dmg_" + std::to_string(level), int32_t(surface), level == 0),
            triangles);
    };
    // The zones in the order the engine lists them: front, rear, left, right.
    for (bool front : {true, false})
        for (int32_t level = 0; level < 3; ++level)
            addZonePart(front ? "Def_front" : "Def_rear", level, Surface::trim,
                        bumper(body, front, dentDepth[level], 0));
    for (bool left : {true, false})
        for (int32_t level = 0; level < 3; ++level)
            addZonePart(left ? "Def_left" : "Def_right", level, Surface::paint,
                        sidePanel(body, left, dentDepth[level]));
    mesh.addTriangles(mesh.addPart("Def_front_1", "dmg_0", int32_t(Surface::trim), false),
                      bumper(body, true, 0, frontVariantOut));
    return mesh.mesh();
}

Formats::AgmMeshDesc farCarMesh(const SampleCar& car, const std::string& paint) {
    const BodyProfile body(car, BodyDetail::coarse);
    MeshParts mesh;
    addBodyMaterials(mesh, paint);
    const SurfaceTriangles panels = outerPanels(body);
    for (int32_t s = 0; s < surfaceCount; ++s)
        if (!panels[size_t(s)].empty())
            mesh.addTriangles(mesh.addPart("Body", bodyMaterialNames[s], s, true),
                              panels[size_t(s)]);
    const WheelTriangles wheel = carWheel(car, BodyDetail::coarse);
    const int32_t tyre = mesh.addPart("Wheel", "tyre", mesh.addMaterial("tyre", "carTyre"), true);
    const int32_t rim = mesh.addPart("Wheel", "rim", mesh.addMaterial("rim", "carRim"), true);
    for (const Vector3& hub : car.wheels) {
        const auto placed = [&](std::vector<MeshTriangle> triangles) {
            for (MeshTriangle& t : triangles)
                for (MeshVertex& v : t) v.position = v.position + hub - car.bodyCentre;
            return triangles;
        };
        mesh.addTriangles(tyre, placed(wheel.tyre));
        mesh.addTriangles(rim, placed(wheel.rim));
    }
    return mesh.mesh();
}

void addCarBodyImages(Formats::PackWriter& pack) {
    // Tinted glass, lighter at the top where it mirrors the sky.
    addPlainImage(pack, "im\\carGlass", 32, [](int32_t, int32_t y) {
        return blend(0x6f8296, 0x141a22, std::min(float(y) / 20, 1.0f));
    });
    // Dark grey plastic.
    addPlainImage(pack, "im\\carTrim", 16, [](int32_t, int32_t) { return 0x2a2c2e; });
    // Lamps: a lens in a chrome rim, brightest at its middle.
    const auto lamp = [](uint32_t middle, uint32_t edge) {
        return [=](int32_t x, int32_t y) {
            const float dx = (float(x) - 15.5f) / 16, dy = (float(y) - 15.5f) / 16;
            if (std::fabs(dx) > 0.85f || std::fabs(dy) > 0.8f) return 0xb0b4b8u;
            return blend(middle, edge, std::min(std::sqrt(dx * dx + dy * dy), 1.0f));
        };
    };
    addPlainImage(pack, "im\\carHeadLamp", 32, lamp(0xfffbf0, 0xc8ccd2));
    addPlainImage(pack, "im\\carTailLamp", 32, lamp(0xff3020, 0x901010));
    // Black and white chequers over the top half (the faces show two rows), lit yellow below.
    addPlainImage(pack, "im\\carTaxiSign", 32, [](int32_t x, int32_t y) {
        if (y >= 16) return 0xffe890u;
        return (x / 4 + y / 4) % 2 == 0 ? 0x141414u : 0xf4f4f4u;
    });
}

}  // namespace Builder
