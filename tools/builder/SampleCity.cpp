#include "builder/SampleCity.h"

#include "builder/CityMesh.h"
#include "builder/SampleTechniques.h"
#include "core/res/Resource.h"
#include "render/MaterialDefines.h"

#include <set>

namespace Builder {

void addCityMeshes(Formats::PackWriter& pack) {
    using Base::intValue;
    using Base::stringValue;
    const CityPlan& plan = CityPlan::sample();
    for (size_t d = 0; d < plan.districts.size(); ++d)
        pack.addEntry({intValue(resGeometry), stringValue(cityMeshName(plan.districts[d])),
                       stringValue(""), stringValue("im\\"), stringValue("")},
                      {Formats::agmBytes(cityDistrictMesh(plan, int32_t(d)))});
}

void addMeshTechniques(Formats::PackWriter& pack, const std::vector<Formats::AgmMeshDesc>& meshes,
                       int32_t capsLevel) {
    std::set<std::pair<std::string, TechDefines>> variants;
    for (const Formats::AgmMeshDesc& mesh : meshes) {
        // No part is skinned and no mesh has vertex colours.
        for (const Formats::AgmMaterialDesc& material : mesh.materials) {
            const TechDefines base = materialDefines(material.values, false, true);
            for (int32_t p = 0; p < materialPassCount; ++p) {
                const auto pass = MaterialPass(p);
                if (pass == MaterialPass::secondPass && capsLevel != 0) continue;
                variants.insert({materialTechniqueName(material.technique),
                                 materialPassDefines(base, pass)});
            }
        }
    }
    for (const auto& [name, defines] : variants) addMeshTechnique(pack, name, defines, capsLevel);
}

void addCityTechniques(Formats::PackWriter& pack, int32_t capsLevel) {
    const CityPlan& plan = CityPlan::sample();
    std::vector<Formats::AgmMeshDesc> meshes;
    for (size_t d = 0; d < plan.districts.size(); ++d)
        meshes.push_back(cityDistrictMesh(plan, int32_t(d)));
    addMeshTechniques(pack, meshes, capsLevel);
    addCullTechniques(pack);
}

}  // namespace Builder
