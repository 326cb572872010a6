#pragma once

#include "builder/CityMesh.h"
#include "core/base/Streams.h"
#include "core/base/Vector3.h"
#include "render/IGEO.h"
#include "render/MemoryGeoService.h"

#include <array>
#include <memory>
#include <vector>

// The sample city's district meshes as the builder writes them and the game reads them back, and
// every triangle of them for the brute-force side of a benchmark.
struct SampleCityMeshes {
    SampleCityMeshes() {
        const Builder::CityPlan& plan = Builder::CityPlan::sample();
        for (size_t d = 0; d < plan.districts.size(); ++d) {
            bytes.push_back(Formats::agmBytes(Builder::cityDistrictMesh(plan, int32_t(d))));
            aimstream in(bytes.back().data(), int32_t(bytes.back().size()));
            meshes.push_back(readMemoryGeometry(in, plan.districts[d].name));
            const IGEO& mesh = *meshes.back();
            for (int32_t t = 0; t < int32_t(mesh.header().triangleCount); ++t) {
                std::array<int32_t, 3> corners;
                mesh.triangle(t, corners);
                triangles.push_back({mesh.position(corners[0]), mesh.position(corners[1]),
                                     mesh.position(corners[2])});
            }
        }
    }

    std::vector<Formats::Bytes> bytes;
    std::vector<std::shared_ptr<IGEO>> meshes;
    std::vector<std::array<Vector3, 3>> triangles;
};
