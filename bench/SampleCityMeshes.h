#pragma once

#include "builder/CityMesh.h"
#include "core/base/Streams.h"
#include "core/base/Vector3.h"
#include "render/IGEO.h"
#include "render/MemoryGeoService.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// District meshes of a city plan as the builder writes them and the game reads them back, and
// every triangle of them for the brute-force side of a benchmark.
struct SampleCityMeshes {
    // Every district of the sample city.
    SampleCityMeshes() : SampleCityMeshes(Builder::CityPlan::sample(), 4) {}

    // The plan's first districtCount districts.
    SampleCityMeshes(const Builder::CityPlan& plan, size_t districtCount) : plan(plan) {
        for (size_t d = 0; d < std::min(districtCount, plan.districts.size()); ++d) {
            bytes.push_back(Formats::agmBytes(Builder::cityDistrictMesh(plan, int32_t(d))));
            aimstream in(bytes.back().data(), int32_t(bytes.back().size()));
            meshes.push_back(readMemoryGeometry(in, plan.districts[d].name));
            const Builder::GroundRect& rect = plan.districts[d].bounds;
            if (d == 0) ground = rect;
            ground = {std::min(ground.minX, rect.minX), std::min(ground.minZ, rect.minZ),
                      std::max(ground.maxX, rect.maxX), std::max(ground.maxZ, rect.maxZ)};
            const IGEO& mesh = *meshes.back();
            for (int32_t t = 0; t < int32_t(mesh.header().triangleCount); ++t) {
                std::array<int32_t, 3> corners;
                mesh.triangle(t, corners);
                triangles.push_back({mesh.position(corners[0]), mesh.position(corners[1]),
                                     mesh.position(corners[2])});
            }
        }
    }

    // How a benchmark names the size: "4 meshes, 123456 triangles".
    std::string label() const {
        return std::to_string(meshes.size()) + (meshes.size() == 1 ? " mesh, " : " meshes, ") +
               std::to_string(triangles.size()) + " triangles";
    }

    const Builder::CityPlan& plan;
    Builder::GroundRect ground;  // the districts' ground
    std::vector<Formats::Bytes> bytes;
    std::vector<std::shared_ptr<IGEO>> meshes;
    std::vector<std::array<Vector3, 3>> triangles;
};

// The three sizes the benchmarks grow through: the small city, one district of the sample city,
// and the whole sample city.
inline const SampleCityMeshes& cityOfSize(int64_t size) {
    static const SampleCityMeshes small(Builder::CityPlan::small(), 4);
    static const SampleCityMeshes district(Builder::CityPlan::sample(), 1);
    static const SampleCityMeshes whole(Builder::CityPlan::sample(), 4);
    return size == 0 ? small : size == 1 ? district : whole;
}
