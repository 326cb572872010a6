#include "builder/SampleCity.h"

#include "builder/SampleTechniques.h"
#include "core/res/Resource.h"
#include "render/MaterialDefines.h"

#include <set>

namespace Builder {

void addCityMesh(Formats::PackWriter& pack, const std::string& name,
                 const Formats::AgmMeshDesc& mesh) {
    using Base::intValue;
    using Base::stringValue;
    pack.addEntry({intValue(resGeometry), stringValue(name), stringValue(""), stringValue("im\\"),
                   stringValue("")},
                  {Formats::agmBytes(mesh)});
}

void addCityTechniques(Formats::PackWriter& pack, const Formats::AgmMeshDesc& mesh,
                       int32_t capsLevel) {
    std::set<std::pair<std::string, TechDefines>> variants;
    // No part is skinned and no district has vertex colours.
    for (const Formats::AgmMaterialDesc& material : mesh.materials) {
        const TechDefines base = materialDefines(material.values, false, true);
        for (int32_t p = 0; p < materialPassCount; ++p) {
            const auto pass = MaterialPass(p);
            if (pass == MaterialPass::secondPass && capsLevel != 0) continue;
            variants.insert(
                {materialTechniqueName(material.technique), materialPassDefines(base, pass)});
        }
    }
    for (const auto& [name, defines] : variants) addMeshTechnique(pack, name, defines);
    addCullTechniques(pack);
}

}  // namespace Builder
