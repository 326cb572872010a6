/*
 * Packs meshes and the techniques their materials need. meshTechniqueVariants reduces the
 * materials of a group of meshes to distinct pairs of name and defines, addMeshTechniques writes
 * one technique for each pair, and addCityTechniques does this for a single vertex-coloured mesh
 * before adding the cull techniques. addCityMesh is separate and writes just the geometry entry.
 */
#include "builder/SampleCity.h"

#include "builder/SampleTechniques.h"
#include "core/res/Resource.h"
#include "render/MaterialDefines.h"

#include <set>

namespace Builder {

void addCityMesh(Formats::PackWriter& pack, const std::string& name,
                 const Formats::AgmMeshDesc& mesh, const std::string& instance,
                 const std::string& colourName) {
    using Base::intValue;
    using Base::stringValue;
    pack.addEntry({intValue(resGeometry), stringValue(name), stringValue(instance),
                   stringValue("im\\"), stringValue(colourName)},
                  {Formats::agmBytes(mesh)});
}

std::set<std::pair<std::string, TechDefines>> meshTechniqueVariants(
    const std::vector<Formats::AgmMeshDesc>& meshes, int32_t capsLevel, bool vertexColours) {
    // Materials that share a technique and defines collapse into one element, so the pack gets no
    // repeated technique from a single call.
    std::set<std::pair<std::string, TechDefines>> variants;
    for (const Formats::AgmMeshDesc& mesh : meshes) {
        // No part is skinned.
        for (const Formats::AgmMaterialDesc& material : mesh.materials) {
            const TechDefines base = materialDefines(material.values, false, !vertexColours);
            for (int32_t p = 0; p < materialPassCount; ++p) {
                const auto pass = MaterialPass(p);
                // The second pass is kept only at level 0; at levels 1 and 2 a material gives one
                // variant fewer, before duplicates merge.
                if (pass == MaterialPass::secondPass && capsLevel != 0) continue;
                variants.insert({materialTechniqueName(material.technique),
                                 materialPassDefines(base, pass)});
            }
        }
    }
    return variants;
}

void addMeshTechniques(Formats::PackWriter& pack, const std::vector<Formats::AgmMeshDesc>& meshes,
                       int32_t capsLevel, bool vertexColours) {
    for (const auto& [name, defines] : meshTechniqueVariants(meshes, capsLevel, vertexColours))
        addMeshTechnique(pack, name, defines, capsLevel);
}

void addCityTechniques(Formats::PackWriter& pack, const Formats::AgmMeshDesc& mesh,
                       int32_t capsLevel) {
    addMeshTechniques(pack, {mesh}, capsLevel, true);
    addCullTechniques(pack);
}

}  // namespace Builder
