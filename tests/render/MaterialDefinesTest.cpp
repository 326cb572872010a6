/*
 * Checks how a material and the two flags passed with it, skinned and dynamic, become a table of
 * shader defines, and how a pass then alters that table. A plain textured material is the
 * baseline. Its whole table is compared once, then each case changes a fresh copy of the material
 * and looks up one define. The pass test starts from the finished baseline table and compares
 * whole tables again, so a change to an unrelated define shows up there too.
 */
#include "render/MaterialDefines.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// Reference 0 counts as a texture and -1 as none, as the "no base" case shows. The other slots
// keep the defaults of GeoMaterial, and the plain table holds only while those defaults mean an
// empty slot.
GeoMaterial plainMaterial() {
    GeoMaterial material;
    material.slots[GeoMaterial::base].reference = 0;
    return material;
}

// An absent define gives nullopt, which keeps it apart from a define that is present with the
// wrong value.
std::optional<std::string> defineOf(const TechDefines& defines, const std::string& name) {
    auto found = defines.find(name);
    if (found == defines.end()) return std::nullopt;
    return found->second;
}

TEST(MaterialDefinesTest, PlainTexturedMaterial) {
    // The comparison covers the whole map, so a define that is added or dropped fails here as
    // surely as a changed value. A new define has to be entered in this table.
    const TechDefines expected = {
        {"SKINNING", "NO"}, {"LIGHTMAP", "NO"},  {"BASE_TEX", "YES"}, {"ADDS_TEX", "NO"},
        {"BUMP_TEX", "NO"}, {"SPEC_TEX", "NO"},  {"SPECULAR", "SP_NONE"}, {"BLEND", "NO"},
        {"REFRACT", "NO"},  {"REFLECT", "NO"},   {"EMIT", "NO"},      {"EMIT_COS", "NO"},
        {"ALPHA", "NONE"},  {"DYNAMIC", "YES"},  {"SHADOW", "NO"},    {"LIGHT", "NO"},
        {"PASS", "P0"},
    };
    EXPECT_EQ(materialDefines(plainMaterial(), false, true), expected);
}

TEST(MaterialDefinesTest, EachValueFollowsItsMaterialField) {
    struct Case {
        const char* what;
        std::function<void(GeoMaterial&)> change;
        bool skinned, dynamic;
        const char* define;
        std::optional<std::string> value;
    };
    // The returned lambda copies index and kind, because it runs long after this call has ended.
    // The kind matters for slot 6: together with a specular colour, 8 gives SP_FLAT, 7 gives
    // SP_CUBE and 0 gives no SPECULAR define.
    const auto slot = [](int32_t index, int32_t kind = 0) {
        return [=](GeoMaterial& m) {
            m.slots[size_t(index)].reference = 1;
            m.slots[size_t(index)].kind = kind;
        };
    };
    const auto specular = [](GeoMaterial& m) { m.specular = {0.5f, 0, 0}; };
    // An empty value in the last column means that the define must be missing from the table. The
    // alpha mode sits above bit 0 of the flags: 3 << 1 = 6 gives GLOSS, while modes 5 and 7 give
    // no ALPHA at all. Opacity 0.5 turns BLEND on, but the refractive flag turns it off again.
    const Case cases[] = {
        {"skinned", [](GeoMaterial&) {}, true, true, "SKINNING", "YES"},
        {"light map", slot(2, 3), false, true, "LIGHTMAP", "YES"},
        {"no base", [](GeoMaterial& m) { m.slots[0].reference = -1; }, false, true, "BASE_TEX",
         "NO"},
        {"additive", slot(1), false, true, "ADDS_TEX", "YES"},
        {"bump", slot(3), false, true, "BUMP_TEX", "YES"},
        {"specular map", slot(4), false, true, "SPEC_TEX", "YES"},
        {"specular map alone", slot(4), false, true, "SPECULAR", "SP_LIGHT"},
        {"specular colour", specular, false, true, "SPECULAR", "SP_LIGHT"},
        {"planar reflection",
         [&](GeoMaterial& m) { specular(m), slot(6, 8)(m); }, false, true, "SPECULAR", "SP_FLAT"},
        {"environment cube",
         [&](GeoMaterial& m) { specular(m), slot(6, 7)(m); }, false, true, "SPECULAR", "SP_CUBE"},
        {"other reflection kind",
         [&](GeoMaterial& m) { specular(m), slot(6, 0)(m); }, false, true, "SPECULAR", {}},
        {"translucent", [](GeoMaterial& m) { m.opacity = 0.5f; }, false, true, "BLEND", "YES"},
        {"translucent and refractive",
         [](GeoMaterial& m) { m.opacity = 0.5f, m.flags = GeoMaterialFlags::refractive; }, false,
         true, "BLEND", "NO"},
        {"refractive", [](GeoMaterial& m) { m.flags = GeoMaterialFlags::refractive; }, false, true,
         "REFRACT", "YES"},
        {"reflective", [](GeoMaterial& m) { m.flags = GeoMaterialFlags::reflective; }, false, true,
         "REFLECT", "YES"},
        {"emission", [](GeoMaterial& m) { m.emission = 1; }, false, true, "EMIT", "YES"},
        {"emission power", [](GeoMaterial& m) { m.emissionCosPower = 2; }, false, true, "EMIT_COS",
         "YES"},
        {"alpha opacity", [](GeoMaterial& m) { m.flags = 1 << 1; }, false, true, "ALPHA",
         "OPACITY"},
        {"alpha mask", [](GeoMaterial& m) { m.flags = 2 << 1; }, false, true, "ALPHA", "MASK"},
        {"alpha gloss", [](GeoMaterial& m) { m.flags = 3 << 1; }, false, true, "ALPHA", "GLOSS"},
        {"alpha emit", [](GeoMaterial& m) { m.flags = 4 << 1; }, false, true, "ALPHA", "EMIT"},
        {"alpha mode 5", [](GeoMaterial& m) { m.flags = 5 << 1; }, false, true, "ALPHA", {}},
        {"alpha mode 7", [](GeoMaterial& m) { m.flags = 7 << 1; }, false, true, "ALPHA", {}},
        {"vertex colours", [](GeoMaterial&) {}, false, false, "DYNAMIC", "NO"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new material, so no change carries over to the next one.
        GeoMaterial material = plainMaterial();
        c.change(material);
        EXPECT_EQ(defineOf(materialDefines(material, c.skinned, c.dynamic), c.define), c.value)
            << c.what;
    }
}

TEST(MaterialDefinesTest, PassesChangeOnlyShadowLightAndPass) {
    const TechDefines base = materialDefines(plainMaterial(), false, true);
    struct Case {
        MaterialPass pass;
        const char *shadow, *light, *passName;
    };
    // The base pass gives back the table unchanged. The receiver is the one pass here that sets
    // both SHADOW and LIGHT, and secondPass is the one that moves PASS to P1.
    const Case cases[] = {
        {MaterialPass::base, "NO", "NO", "P0"},
        {MaterialPass::secondPass, "NO", "NO", "P1"},
        {MaterialPass::receiver, "RECEIVE", "ENV", "P0"},
        {MaterialPass::caster, "CAST", "NO", "P0"},
        {MaterialPass::direct, "NO", "DIRECT", "P0"},
        {MaterialPass::point, "NO", "POINT", "P0"},
        {MaterialPass::spot, "NO", "SPOT", "P0"},
        {MaterialPass::environment, "NO", "ENV", "P0"},
    };
    for (const Case& c : cases) {
        // Copying the baseline and overwriting three entries makes the comparison prove that the
        // other defines stay as they were.
        TechDefines expected = base;
        expected["SHADOW"] = c.shadow;
        expected["LIGHT"] = c.light;
        expected["PASS"] = c.passName;
        EXPECT_EQ(materialPassDefines(base, c.pass), expected) << int(c.pass);
    }
}

TEST(MaterialDefinesTest, EmptyTechniqueNameIsTheGeneralOne) {
    EXPECT_EQ(materialTechniqueName(""), "generalMtl");
    EXPECT_EQ(materialTechniqueName("glass"), "glass");
}

}  // namespace
