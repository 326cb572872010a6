/*
 * Tests techniques from the file on disk to the calls that reach the device. The fixture writes a
 * small library of default states into a temporary resource folder and loads it, and tests then
 * write technique files whose records refer to the library's slots. An instance made from a
 * technique is applied, which only requests states; a draw sends those that changed, and the null
 * device records them. Other tests cover file names, packs, missing techniques and damaged files.
 */
#include "core/base/Errors.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "formats/TechniqueWriter.h"
#include "render/RTech.h"
#include "render/ShaderGlobals.h"
#include "render/StateCache.h"
#include "render/TechniqueFiles.h"
#include "support/EncodedBytes.h"
#include "support/NullRender.h"
#include "support/ResourceFolder.h"
#include "../core/res/PackFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using Record = DeviceStateRecord;
using testing::HasSubstr;

using Base::floatValue;

namespace {

namespace P = Platform;

// Slots: 0 blend enable, 1 source blend, 2 the texture of stage 0, 3 a declaration, 4 and 5 the
// shaders, 6..9 vertex registers 0..3, 10 and 11 pixel registers 0 and 1.
std::vector<Record> library() {
    // The first number of a record is its slot, which here equals its place in the vector. The
    // values are the defaults that a reset goes back to, for instance source blend One.
    std::vector<Record> states = {
        Record::render(0, P::RenderState::AlphaBlendEnable, 0),
        Record::render(1, P::RenderState::SrcBlend, P::BlendOne),
        Record::texture(2, 0),
        Record::declaration(3, {{0, 0, P::DeclType::Float3, 0, P::DeclUsage::Position, 0}},
                            {12}),
        Record::shader(false, 4, ""),
        Record::shader(true, 5, ""),
    };
    for (uint32_t reg = 0; reg < 4; ++reg) states.push_back(Record::vertexConst(6 + reg, reg, {{0, 0, 0, 0}}));
    for (uint32_t reg = 0; reg < 2; ++reg) states.push_back(Record::pixelConst(10 + reg, reg, {{0, 0, 0, 0}}));
    return states;
}

// Wraps four floats in the order given. For a value bound for a register, the first ends up in w.
Base::Variant float4Value(float f0, float f1, float f2, float f3) {
    const float floats[4] = {f0, f1, f2, f3};
    Base::Variant variant;
    variant.setFloat4(floats);
    return variant;
}

// A technique with a parameter of every shape, a colour and a texture to set, a bound global and
// fixed states of four kinds.
Formats::TechniqueFileDesc fullTechnique() {
    Formats::TechniqueFileDesc file;
    Base::Variant count, flag, matrix, vector;
    count.setInt(-7);
    flag.setBool(true);
    Matrix4 m = Matrix4::identity;
    m.m[3][0] = 5;
    matrix.setMatrix4(m);
    vector.setVector3(Vector3{1, 2, 3});
    // Seven entries but six names: "scale" comes twice, and the later 2.5 has to win over 0.5.
    file.parameters = {{"scale", floatValue(0.5f)}, {"count", count},     {"flag", flag},
                       {"transform", matrix},       {"offset", vector},   {"tint", float4Value(1, 2, 3, 4)},
                       {"scale", floatValue(2.5f)}};
    // The value in a named state is what an instance sends until it sets its own: "color" starts
    // as four ones.
    file.namedStates = {{"color", Record::pixelConst(10, 0, {{1, 1, 1, 1}})},
                        {"tBase", Record::texture(2, 0)}};
    file.globalBindings = {{"techniqueTestFog", Record::pixelConst(11, 1, {{0, 0, 0, 0}})}};
    file.fixedStates = {Record::render(0, P::RenderState::AlphaBlendEnable, 1),
                        Record::declarationEntry(3, 0), Record::shader(false, 4, "vertex source"),
                        Record::shader(true, 5, "pixel source")};
    return file;
}

class TechniqueTest : public testing::Test {
protected:
    // The members are constructed before this body runs, so the folder and the renderer exist by
    // now. The library file must be written before it is loaded, and loaded before any technique
    // that refers to its slots.
    TechniqueTest() {
        Formats::saveTechniqueLibrary(resources / "bin/PC/tech.bin", library());
        null.render->loadTechLibrary();
    }

    // Writes the file of a technique at the shader-model-2 level.
    void writeTechnique(const std::string& fileName, const Formats::TechniqueFileDesc& file) {
        TempFolder::writeFile(resources / ("bin/PC/sm2/" + fileName + ".bin"),
                              Formats::techniqueFileBytes(file));
    }

    // The reference to the shared technique is dropped on return, and tests still reach it through
    // the instance.
    Base::RCRef<RTech> instance(const std::string& name, const TechDefines& defines = {}) {
        return Base::RCRef<BaseTech>(new BaseTech(name, defines))->createInstance();
    }

    // The calls of one draw, without the draw itself.
    std::vector<std::string> draw() {
        // Forgets what was recorded so far. States requested by apply() are not yet sent at that
        // point, so they turn up in the calls of the draw below.
        null.device->clearCalls();
        const float vertices[9] = {};
        null.render->drawUP(0, 1, vertices);
        // The prefix keeps the calls that set something and leaves out the draw call. An empty
        // result means that nothing had to change.
        return null.calls({"Set"});
    }

    ResourceFolder resources;
    NullRender null;
};

}  // namespace

TEST(TechniqueFileTest, FileNamesCarryTheLevelFolderAndTheDefineCode) {
    const std::string root = Settings::instance().getString("system", "resourcePath") + "\\bin\\PC\\";
    // Listed with SKINNING first, yet the code comes out as L0S1: the defines are put in order of
    // their names.
    const TechDefines lightmapSkinning = {{"SKINNING", "1"}, {"LIGHTMAP", "0"}};
    struct Case {
        int32_t level;
        TechDefines defines;
        std::string expected;
    } cases[] = {
        {2, lightmapSkinning, "sm2\\generalMtlL0S1.bin"},
        {3, lightmapSkinning, "generalMtlL0S1.bin"},
        {0, {}, "ffp\\generalMtl.bin"},
        {1, {{"SHADOW", "CAST"}}, "sm1\\generalMtlSC.bin"},
    };
    // The level picks the folder: ffp, sm1 and sm2 for 0 to 2, while level 3 has none and uses the
    // bare file name.
    for (const Case& c : cases)
        EXPECT_EQ(techniqueFilePath("generalMtl", c.level, c.defines), root + c.expected);
    // Each define gives the first letter of its name and then that of its value. A has no value
    // and gives one letter, LIGHT=DIRECT gives LD, PASS=P1 gives PP.
    EXPECT_EQ(techniqueDefineCode({{"PASS", "P1"}, {"LIGHT", "DIRECT"}, {"A", ""}}), "ALDPP");
}

TEST_F(TechniqueTest, ReadsBackWhatTheWriterWrote) {
    writeTechnique("full", fullTechnique());
    Base::RCRef<RTech> tech = instance("full");
    const BaseTech& base = tech->technique();

    EXPECT_EQ(base.parameters().size(), 6u) << "a repeated name replaces the value";
    float scale = 0;
    int32_t count = 0;
    bool flag = false;
    // Starts as zeros so that the 1 on the diagonal checked below can only come from the file.
    Matrix4 matrix = Matrix4::zero;
    Vector3 offset{};
    float tint[4] = {};
    tech->getFloat("scale", scale);
    tech->getInt("count", count);
    tech->getBool("flag", flag);
    tech->getMatrix("transform", matrix);
    tech->getVector3("offset", offset);
    tech->getVector4("tint", tint);
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ(count, -7);
    EXPECT_TRUE(flag);
    EXPECT_EQ(matrix.m[3][0], 5.0f);
    EXPECT_EQ(matrix.m[1][1], 1.0f);
    EXPECT_EQ(offset.z, 3.0f);
    EXPECT_EQ(tint[3], 4.0f);

    // Absent names, and floats asked of a parameter that holds none, leave the output alone.
    float untouched[4] = {9, 9, 9, 9};
    // "scale" exists but is a single float, so a request for four must not write even the first.
    tech->getVector4("scale", untouched);
    tech->getVector4("missing", untouched);
    tech->getFloat("missing", untouched[0]);
    EXPECT_EQ(untouched[0], 9.0f);
    EXPECT_EQ(untouched[3], 9.0f);

    ASSERT_EQ(base.namedStates().size(), 2u);
    EXPECT_EQ(base.namedStates().at("color")->kind(), DeviceStateKind::PixelConst);
    EXPECT_EQ(base.namedStates().at("tBase")->slotIndex(), 2);
    ASSERT_EQ(base.fixedStates().size(), 4u);
    EXPECT_EQ(base.fixedStates()[2]->kind(), DeviceStateKind::VertexShader);
    EXPECT_EQ(StateCache::instance().sharedObjects().shaderCount(false), 1u)
        << "the library's slot holds no shader";

    tech->apply(0, false);
    // A superset, because the first draw may also send other states.
    std::vector<std::string> calls = draw();
    EXPECT_THAT(calls, testing::IsSupersetOf({"SetRenderState(27, 0x00000001)",
                                              "SetVertexShader(vs1)", "SetPixelShader(ps1)",
                                              "SetPixelShaderConstantF(0, 1 1 1 1)"}));
}

TEST_F(TechniqueTest, PackEntriesAreReadByTheTechniqueLoaderWithTheirDefines) {
    // This file holds a scale of 2.5 and the packed one 7, so the value read at the end tells
    // which of them was used.
    writeTechnique("fullS1", fullTechnique());  // beside the pack; the pack's copy is read
    Formats::TechniqueFileDesc packed = fullTechnique();
    packed.parameters = {{"scale", floatValue(7)}};
    PackFolder folder;
    Formats::PackWriter writer;
    using Base::intValue;
    using Base::stringValue;
    // The key of an entry is its type and name, followed by the name and value of each define. It
    // has to match the defines passed to find().
    writer.addEntry({intValue(resTechnique), stringValue("full"), stringValue("SKINNING"),
                     stringValue("1")},
                    {Formats::techniqueFileBytes(packed)});
    folder.writePack("techniques", writer);
    Base::RCRef<ResPack> pack = ResourceMgr::instance().loadPack("techniques", false);

    const TechDefines defines = {{"SKINNING", "1"}};
    Base::RCRef<Tech> first = Tech::find("full", &defines);
    Base::RCRef<Tech> second = Tech::find("full", &defines);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Each find() gives an instance of its own, so that callers do not share the values they set,
    // while the parsed technique behind both is the same object.
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(first->getClassInfo()->name().c_str(), "Tech");
    float scale = 0;
    first->getFloat("scale", scale);
    EXPECT_EQ(scale, 7.0f);
    EXPECT_EQ(&static_cast<RTech&>(*first).technique(), &static_cast<RTech&>(*second).technique());
}

// Tech::find() reports a failure by a null result and one line, whereas constructing a technique
// from a missing file directly throws.
TEST_F(TechniqueTest, AMissingTechniqueIsNullWithOneLineOnStderr) {
    testing::internal::CaptureStderr();
    const TechDefines defines = {{"SHADOW", "CAST"}};
    EXPECT_FALSE(Tech::find("nowhere", &defines));
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_THAT(output, HasSubstr("\"nowhere\" (defines SC) is not loaded"));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

TEST_F(TechniqueTest, TwoInstancesKeepTheirOwnNamedValues) {
    writeTechnique("full", fullTechnique());
    Base::RCRef<BaseTech> base(new BaseTech("full", {}));
    Base::RCRef<RTech> red = base->createInstance(), plain = base->createInstance();
    // Stored alpha first, so 0.5, 1, 0, 0.25 reaches the register as 1, 0, 0.25, 0.5.
    red->setVector4("color", 0.5f, 1.0f, 0.0f, 0.25f);  // alpha, red, green, blue
    // A name the technique does not declare is accepted and must not disturb the draws that
    // follow.
    red->setFloat("undeclared", 3.0f);

    red->apply(0, false);
    EXPECT_THAT(draw(), testing::Contains("SetPixelShaderConstantF(0, 1 0 0.25 0.5)"));
    plain->apply(0, false);
    EXPECT_THAT(draw(), testing::Contains("SetPixelShaderConstantF(0, 1 1 1 1)"));
    // Applied again without setting the colour: the value has stayed with the instance although
    // the other one overwrote the register in between.
    red->apply(0, false);
    EXPECT_THAT(draw(), testing::Contains("SetPixelShaderConstantF(0, 1 0 0.25 0.5)"));
}

TEST_F(TechniqueTest, AnInstanceReleasedBeforeTheDrawLeavesNothingBehind) {
    writeTechnique("full", fullTechnique());
    Base::RCRef<RTech> tech = instance("full");
    tech->setVector4("color", 1, 0, 0, 1);
    tech->apply(0, false);
    // The request is still waiting for a draw when its instance goes. It has to be withdrawn,
    // since the value it would send belonged to the instance.
    tech.reset();
    for (const std::string& call : draw())
        EXPECT_EQ(call.rfind("SetPixelShaderConstantF", 0), std::string::npos) << call;
}

// The second argument of apply() asks for the reset. Later draws are compared with the whole list
// of calls, which also shows that a state already at its value is not sent again.
TEST_F(TechniqueTest, ResetReturnsWhatEarlierTechniquesChangedToTheLibraryDefaults) {
    Formats::TechniqueFileDesc blend, source;
    blend.fixedStates = {Record::render(0, P::RenderState::AlphaBlendEnable, 1)};
    source.fixedStates = {Record::render(1, P::RenderState::SrcBlend, P::BlendSrcAlpha)};
    writeTechnique("blend", blend);
    writeTechnique("source", source);
    Base::RCRef<RTech> blending = instance("blend"), other = instance("source");

    blending->apply(0, true);
    EXPECT_THAT(draw(), testing::Contains("SetRenderState(27, 0x00000001)"));
    // Without a reset the blending turned on by the first technique stays on, and just the source
    // blend changes, from 2 to 5.
    other->apply(0, false);
    EXPECT_EQ(draw(), std::vector<std::string>{"SetRenderState(19, 0x00000005)"});

    blending->apply(0, true);
    EXPECT_EQ(draw(), std::vector<std::string>{"SetRenderState(19, 0x00000002)"})
        << "the reset puts the source blend back; blending is requested again and unchanged";
    // Here the reset has something to turn off: this technique does not ask for blending, so it
    // returns to 0, and the source blend goes from its default to 5 again.
    other->apply(0, true);
    EXPECT_THAT(draw(), testing::UnorderedElementsAre("SetRenderState(27, 0x00000000)",
                                                      "SetRenderState(19, 0x00000005)"));
}

TEST_F(TechniqueTest, BoundGlobalsAndTexturesReachTheDeviceAtTheNextDraw) {
    writeTechnique("full", fullTechnique());
    Base::RCRef<RTech> tech = instance("full");
    Base::RCRef<IResTexture> texture;
    null.render->createTexture(texture, 4, 4, 0, 1, 3, 1, false);
    tech->setTexture("tBase", texture.get());
    // The default colour still has to arrive in register 0, as checked at the end of this group.
    tech->setTexture("color", texture.get());  // not a texture: ignored

    // The first component goes to w: 1, 0.5, 0.25, 0.125 is expected as 0.5, 0.25, 0.125, 1.
    null.render->setGlobalVector4(Base::Name("techniqueTestFog"), 1, 0.5f, 0.25f, 0.125f);
    tech->apply(0, false);
    std::vector<std::string> calls = draw();
    EXPECT_THAT(calls, testing::Contains("SetPixelShaderConstantF(1, 0.5 0.25 0.125 1)"));
    EXPECT_THAT(calls, testing::Contains(testing::StartsWith("SetTexture(0, tex")));
    EXPECT_THAT(calls, testing::Contains("SetPixelShaderConstantF(0, 1 1 1 1)"));

    // A global changed after the apply waits for the next one.
    null.render->setGlobalVector4(Base::Name("techniqueTestFog"), 0, 0, 0, 1);
    // apply() takes the value of a global as it is at that moment, so a draw alone finds nothing
    // changed.
    EXPECT_TRUE(draw().empty());
    tech->apply(0, false);
    EXPECT_THAT(draw(), testing::Contains("SetPixelShaderConstantF(1, 0 0 1 0)"));
}

TEST_F(TechniqueTest, BadFilesGiveAnErrorNamingThem) {
    const std::vector<uint8_t> fullBytes = Formats::techniqueFileBytes(fullTechnique());
    Formats::TechniqueFileDesc oneState;
    // With a single fixed state its record ends the file, so its kind can be found by counting
    // back from the end.
    oneState.fixedStates = {Record::render(0, P::RenderState::AlphaBlendEnable, 1)};
    std::vector<uint8_t> badKind = Formats::techniqueFileBytes(oneState);
    badKind[badKind.size() - 16] = 12;  // the kind of the one fixed state
    std::vector<uint8_t> trailing = fullBytes;
    trailing.push_back(0);
    // The damage covers no file, a file cut 3 bytes short, an unknown kind, and one byte too many.
    // Each message must name the file as well as the fault.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: no file
        const char* message;
    } cases[] = {
        {"missing", {}, "cannot be opened"},
        {"short", {fullBytes.begin(), fullBytes.end() - 3}, "is corrupt"},
        {"badKind", badKind, "unknown state kind 12"},
        {"trailing", trailing, "1 bytes follow the last state"},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) TempFolder::writeFile(resources / ("bin/PC/sm2/" + std::string(c.name) + ".bin"), c.bytes);
        try {
            // The error is expected here. Any other type of exception is not caught below and
            // fails the test.
            instance(c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_THAT(error.what(), HasSubstr("sm2\\" + std::string(c.name) + ".bin")) << c.name;
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
        }
    }

    const std::string libraryPath = resources / "bin/PC/tech.bin";
    // The intact bytes are read once, before the loop removes the file, and each pass cuts its
    // copy from them. The name hides the library() helper from here on.
    std::vector<uint8_t> library = TempFolder::readFile(libraryPath);
    // 0 stands for no file at all, since nothing is written then; 2 bytes break off near the
    // start, and the last case lacks just the final byte.
    for (size_t keep : {size_t(0), size_t(2), library.size() - 1}) {
        std::filesystem::remove(libraryPath);
        if (keep > 0) TempFolder::writeFile(libraryPath, {library.begin(), library.begin() + long(keep)});
        try {
            // The fixture has already loaded an intact library, so this also shows that a second
            // load reads the file again.
            null.render->loadTechLibrary();
            ADD_FAILURE() << "a library of " << keep << " bytes was read";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_THAT(error.what(), HasSubstr("technique library")) << keep;
            EXPECT_THAT(error.what(), HasSubstr("tech.bin")) << keep;
        }
    }
}
