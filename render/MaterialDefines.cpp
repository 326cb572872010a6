/*
 * Turns a mesh material into the set of defines that selects its technique variant.
 * materialDefines derives the base set from the material's slots, flags and numbers;
 * materialPassDefines copies that set and overrides PASS, SHADOW or LIGHT where a pass needs it.
 * The base set already holds those three keys, so a pass that leaves one alone still carries its
 * default.
 */
#include "render/MaterialDefines.h"

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

bool holds(const GeoMaterial& material, int32_t slot) {
    return material.slots[size_t(slot)].reference != -1;
}

}  // namespace

std::string materialTechniqueName(const std::string& named) {
    return named.empty() ? "generalMtl" : named;
}

TechDefines materialDefines(const GeoMaterial& material, bool skinned, bool dynamic) {
    using Slot = GeoMaterial::Slot;
    TechDefines defines;
    defines["SKINNING"] = yesNo(skinned);
    defines["LIGHTMAP"] = yesNo(holds(material, Slot::lightMap));
    defines["BASE_TEX"] = yesNo(holds(material, Slot::base));
    defines["ADDS_TEX"] = yesNo(holds(material, Slot::additive));
    defines["BUMP_TEX"] = yesNo(holds(material, Slot::bump));
    defines["SPEC_TEX"] = yesNo(holds(material, Slot::specularMap));

    const float specularSum = material.specular[0] + material.specular[1] + material.specular[2];
    // Written as a negated comparison so that a NaN sum also counts as no specular colour. A
    // specular map keeps highlights on even when the colour is black.
    if (!(specularSum > 0) && !holds(material, Slot::specularMap)) {
        defines["SPECULAR"] = "SP_NONE";
    } else if (!holds(material, Slot::reflection)) {
        defines["SPECULAR"] = "SP_LIGHT";
    } else {
        const int32_t kind = material.slots[Slot::reflection].kind;
        // A reflection slot of some other kind adds no SPECULAR key.
        if (kind == 8) defines["SPECULAR"] = "SP_FLAT";
        if (kind == 7) defines["SPECULAR"] = "SP_CUBE";
    }

    const bool refractive = material.flags & GeoMaterialFlags::refractive;
    // Refraction takes precedence: opacity 0.5 with the refractive bit gives BLEND NO and REFRACT
    // YES.
    defines["BLEND"] = yesNo(material.opacity < 1.0f && !refractive);
    defines["REFRACT"] = yesNo(refractive);
    defines["REFLECT"] = yesNo(material.flags & GeoMaterialFlags::reflective);
    defines["EMIT"] = yesNo(material.emission > 0);
    defines["EMIT_COS"] = yesNo(material.emissionCosPower > 0);
    static const char* const alphaModes[] = {"NONE", "OPACITY", "MASK", "GLOSS", "EMIT"};
    const uint32_t alpha = GeoMaterialFlags::alphaMode(material.flags);
    // Modes 5 to 7 fit the three bits but have no name, so they add no ALPHA key. Flags 0x26 give
    // mode 3, GLOSS.
    if (alpha < std::size(alphaModes)) defines["ALPHA"] = alphaModes[alpha];
    defines["DYNAMIC"] = yesNo(dynamic);
    defines["SHADOW"] = "NO";
    defines["LIGHT"] = "NO";
    defines["PASS"] = "P0";
    return defines;
}

TechDefines materialPassDefines(const TechDefines& base, MaterialPass pass) {
    TechDefines defines = base;
    switch (pass) {
        case MaterialPass::base: break;
        case MaterialPass::secondPass: defines["PASS"] = "P1"; break;
        case MaterialPass::receiver:
            defines["SHADOW"] = "RECEIVE";
            defines["LIGHT"] = "ENV";
            break;
        case MaterialPass::caster: defines["SHADOW"] = "CAST"; break;
        case MaterialPass::direct: defines["LIGHT"] = "DIRECT"; break;
        case MaterialPass::point: defines["LIGHT"] = "POINT"; break;
        case MaterialPass::spot: defines["LIGHT"] = "SPOT"; break;
        case MaterialPass::environment: defines["LIGHT"] = "ENV"; break;
    }
    return defines;
}
