/*
 * Feeds encoded device states to the state cache and checks which calls reach a recording null
 * device. A library read first fills the slots and sets the device to its defaults; techniques are
 * then read against those slots, requested through `apply`, and sent at the next draw. The cache
 * is a single instance shared by the tests, so the fixture reads the library anew for each.
 * Besides the calls, the tests follow restoring after a reset, automatic matrices, the lifetime of
 * shared shaders and declarations, and the rejection of bad data.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "formats/DeviceStateWriter.h"
#include "render/AutomaticMatrix.h"
#include "render/StateCache.h"
#include "render/ViewMath.h"
#include "support/EncodedBytes.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

using Record = DeviceStateRecord;

namespace {

using Registers = std::vector<std::array<float, 4>>;

// Four registers in one record take four consecutive slots, so this fits exactly over the vertex
// or the pixel registers of the library, which already hold these values.
const Registers zero4 = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

// Slots: 0 blend enable, 1 source blend, 2 a sampler, 3 the texture of stage 0, 4 a declaration,
// 5 and 6 the shaders, 7..10 vertex registers 0..3, 11..14 pixel registers 0..3, 15 a stage
// state, 16 a render-target state (which has no slot).
std::vector<Record> library() {
    namespace P = Platform;
    // A state's position in this list must equal its slot number, or `readLibrary` rejects it.
    // Inserting a state therefore means renumbering those after it and the slots used in the
    // tests.
    std::vector<Record> states = {
        Record::render(0, P::RenderState::AlphaBlendEnable, 0),
        Record::render(1, P::RenderState::SrcBlend, P::BlendOne),
        Record::sampler(2, 0, P::SamplerState::MagFilter, P::FilterPoint),
        Record::texture(3, 0),
        Record::declaration(4, {{0, 0, P::DeclType::Float3, 0, P::DeclUsage::Position, 0}},
                            {12, 0, 0, 0, 0, 0, 0, 0}),
        Record::shader(false, 5, "library vertex shader"),
        Record::shader(true, 6, "library pixel shader"),
    };
    // The library stores one register per record, giving each its own slot. A technique record
    // with four registers starting at slot 7 then covers slots 7 to 10.
    for (uint32_t reg = 0; reg < 4; ++reg) states.push_back(Record::vertexConst(7 + reg, reg, {{0, 0, 0, 0}}));
    for (uint32_t reg = 0; reg < 4; ++reg) states.push_back(Record::pixelConst(11 + reg, reg, {{0, 0, 0, 0}}));
    states.push_back(Record::stage(15, 0, 1, 4));
    Record word;
    word.kind = DeviceStateKind::RenderTarget;
    word.value = 7;
    // This record fills position 16, so the library has 17 entries and 17 is the first slot number
    // out of range.
    states.push_back(word);
    return states;
}

// Records are written back to back with no count in front, so the reader has to know how many to
// expect.
std::vector<uint8_t> bytesOf(const std::vector<Record>& records) {
    return encodedBytes([&records](aostream& out) {
        for (const Record& record : records) writeDeviceState(out, record);
    });
}

// The call's name alone.
std::vector<std::string> names(const std::vector<std::string>& calls) {
    std::vector<std::string> result;
    // Should a call have no bracket, `find` returns npos and `substr` keeps the whole text.
    for (const std::string& call : calls) result.push_back(call.substr(0, call.find('(')));
    return result;
}

using Technique = std::vector<std::unique_ptr<DeviceState>>;

// The render object is a member, so its device exists before `SetUp` reads the library into the
// cache. Tests should keep a technique alive from `apply` until the draw that commits it.
class DeviceStateTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> bytes =
            encodedBytes([](aostream& out) { writeTechniqueLibrary(out, library()); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        cache().readLibrary(in);
        // The calls made by the library are set aside and then cleared, so a test that expects an
        // empty list sees just its own calls.
        libraryCalls = null.device->calls();
        null.device->clearCalls();
    }

    static StateCache& cache() { return StateCache::instance(); }

    Technique technique(const std::vector<Record>& records) {
        std::vector<uint8_t> bytes = bytesOf(records);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        Technique states;
        // The states share one stream, and each read must consume its record exactly; a byte too
        // many or too few would misplace the following ones.
        for (size_t i = 0; i < records.size(); ++i) states.push_back(cache().readState(in));
        return states;
    }

    // What applying a technique does to the cache: an optional reset, then a request per state.
    void apply(const Technique& states, bool reset = false) {
        // The reset only marks work for the next draw and sends nothing itself. It must precede
        // the requests: dropping afterwards would discard the technique being applied.
        if (reset) {
            cache().dropRequests();
            cache().raiseRestoreFlag();
        }
        for (const auto& state : states) cache().request(*state);
    }

    // The state calls of one draw.
    std::vector<std::string> draw() {
        null.device->clearCalls();
        const float vertices[9] = {};
        null.render->drawUP(0, 1, vertices);
        std::vector<std::string> calls = null.device->calls();
        // What remains are the state changes, so an empty result means that the draw had nothing
        // to commit.
        std::erase_if(calls, [](const std::string& call) {
            return call.rfind("Draw", 0) == 0 || call.rfind("BeginScene", 0) == 0;
        });
        return calls;
    }

    NullRender null;
    std::vector<std::string> libraryCalls;
};

}  // namespace

TEST_F(DeviceStateTest, TheLibrarySetsTheDeviceToItsValuesOnce) {
    EXPECT_EQ(cache().size(), 17u);
    // The shared objects are created before the first value is set, and the values then follow in
    // slot order. The render-target record counts towards the 17 states but adds no call.
    const std::vector<std::string> expected = {
        "CreateVertexDeclaration(decl1, 1 elements)",
        "CreateVertexShader(vs1)",
        "CreatePixelShader(ps1)",
        "SetRenderState(27, 0x00000000)",
        "SetRenderState(19, 0x00000002)",
        "SetSamplerState(0, 5, 0x00000001)",
        "SetTexture(0, null)",
        "SetVertexDeclaration(decl1)",
        "SetVertexShader(vs1)",
        "SetPixelShader(ps1)",
        "SetVertexShaderConstantF(0, 0 0 0 0)",
        "SetVertexShaderConstantF(1, 0 0 0 0)",
        "SetVertexShaderConstantF(2, 0 0 0 0)",
        "SetVertexShaderConstantF(3, 0 0 0 0)",
        "SetPixelShaderConstantF(0, 0 0 0 0)",
        "SetPixelShaderConstantF(1, 0 0 0 0)",
        "SetPixelShaderConstantF(2, 0 0 0 0)",
        "SetPixelShaderConstantF(3, 0 0 0 0)",
        "SetTextureStageState(0, 1, 0x00000004)",
    };
    EXPECT_EQ(libraryCalls, expected);
    EXPECT_EQ(null.render->getCapsLevel(), 2);
    // The stride comes from the library's declaration record: one Float3 position, 3 * 4 = 12
    // bytes.
    EXPECT_EQ(cache().streamStrides()[0], 12u);
}

TEST_F(DeviceStateTest, DrawsCommitThePendingStatesBeforeDrawing) {
    Technique blend = technique({Record::render(0, Platform::RenderState::AlphaBlendEnable, 1)});
    const float vertices[9] = {};
    const uint16_t indices[3] = {0, 1, 2};
    for (int drawKind = 0; drawKind < 3; ++drawKind) {
        // The value changes each round, 5, 6 and 7, so there is a state to send before every kind
        // of draw. A fixed value would already be on the device in the second round.
        Technique source = technique({Record::render(1, 19, uint32_t(5 + drawKind))});
        apply(blend, true);
        // No reset here: it would drop the blend request made just before.
        apply(source);
        null.device->clearCalls();
        if (drawKind == 0) null.render->drawUP(0, 1, vertices);
        if (drawKind == 1) null.render->drawIndexedUP(0, 1, indices, 3, vertices);
        if (drawKind == 2) null.render->drawIndexed(0, 0, 0, 1, 3);
        std::vector<std::string> calls = names(null.device->calls());
        // Guards the index below, which would wrap around on a shorter list.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "SetRenderState") << drawKind;
        EXPECT_EQ(calls.back().rfind("Draw", 0), 0u) << drawKind;
    }
}

TEST_F(DeviceStateTest, ApplyingTheSameTechniqueAgainResendsOnlyDeclarationAndAutomaticMatrices) {
    // Code 16 asks for world * view * projection, so its registers are filled at the draw and the
    // zeros given here are not what is sent. The declaration names entry 0, the library's own.
    Technique states = technique({
        Record::render(0, Platform::RenderState::AlphaBlendEnable, 1),
        Record::declarationEntry(4, 0),
        Record::vertexConst(7, 0, zero4, 16),
        Record::pixelConst(11, 0, {{1, 2, 3, 4}}),
        Record::sampler(2, 0, Platform::SamplerState::MagFilter, Platform::FilterLinear),
    });
    apply(states);
    // The states go out in reverse order of their requests: the sampler was requested last and is
    // sent first. The declaration is sent although the library had already bound the same one.
    EXPECT_EQ(names(draw()),
              (std::vector<std::string>{"SetSamplerState", "SetPixelShaderConstantF",
                                        "SetVertexShaderConstantF", "SetVertexDeclaration",
                                        "SetRenderState"}));
    apply(states);
    // The other three are compared with what the device holds and skipped. These two are sent
    // whenever they are requested, changed or not.
    EXPECT_EQ(names(draw()),
              (std::vector<std::string>{"SetVertexShaderConstantF", "SetVertexDeclaration"}));
    // The second draw follows without an `apply`, so even the states that skip the comparison stay
    // quiet.
    EXPECT_TRUE(draw().empty()) << "nothing requested, nothing sent";
}

TEST_F(DeviceStateTest, AChangeInOneRegisterOfFourResendsAllFour) {
    for (bool pixel : {false, true}) {
        SCOPED_TRACE(pixel ? "pixel constants" : "vertex constants");
        const char* call = pixel ? "SetPixelShaderConstantF" : "SetVertexShaderConstantF";
        // Vertex and pixel registers occupy separate slots, so what the first round leaves behind
        // cannot affect the second.
        uint32_t slot = pixel ? 11 : 7;
        auto constant = [&](const Registers& registers) {
            return technique({pixel ? Record::pixelConst(slot, 0, registers)
                                    : Record::vertexConst(slot, 0, registers)});
        };
        Technique same = constant(zero4);
        Registers changed = zero4;
        // The changed register is neither the first nor the last, so a comparison that looked at
        // just one end of the block would miss it.
        changed[2] = {9, 9, 9, 9};
        Technique other = constant(changed);

        apply(same);
        EXPECT_TRUE(draw().empty()) << "the device holds these values already";
        apply(other);
        // The block is sent as one call from register 0 with all 16 floats, unchanged registers
        // included.
        EXPECT_EQ(draw(), std::vector<std::string>{std::string(call) +
                                                   "(0, 0 0 0 0 0 0 0 0 9 9 9 9 0 0 0 0)"});
        // Every register's slot now holds what was sent.
        apply(other);
        EXPECT_TRUE(draw().empty());
        // Going back to zeros must be noticed as well, which shows that the comparison is with the
        // values last sent and not with the library's.
        apply(same);
        EXPECT_EQ(names(draw()), std::vector<std::string>{call});
    }
}

TEST_F(DeviceStateTest, ResetReturnsWhatEarlierTechniquesChangedToTheLibraryValues) {
    Technique blending = technique({Record::render(0, Platform::RenderState::AlphaBlendEnable, 1)});
    Technique other = technique({Record::render(1, Platform::RenderState::SrcBlend, 5)});
    apply(blending);
    draw();
    apply(other, false);
    // Blending, turned on by the draw before, is not mentioned here: slot 0 was not requested and
    // no restore was asked for.
    EXPECT_EQ(draw(), std::vector<std::string>{"SetRenderState(19, 0x00000005)"});
    EXPECT_EQ(null.device->renderState(Platform::RenderState::AlphaBlendEnable), 1u)
        << "without reset the earlier technique's value stays";

    apply(other, true);
    // Slot 0 is off its library value and not requested, so it returns to 0. Slot 1 is requested
    // with the 5 it already holds and needs no call.
    EXPECT_EQ(draw(), std::vector<std::string>{"SetRenderState(27, 0x00000000)"});
    apply(other, true);
    EXPECT_TRUE(draw().empty()) << "a requested slot is not restored";

    Technique none;
    // With no requests at all, slot 1 loses its protection and goes from 5 back to the library's
    // 2. Slot 0 was restored earlier and is left alone.
    apply(none, true);
    EXPECT_EQ(draw(), std::vector<std::string>{"SetRenderState(19, 0x00000002)"});
}

TEST_F(DeviceStateTest, EveryAutomaticMatrixCodeUploadsItsMatrixTransposed) {
    Matrix4 camera = Matrix4::identity;
    camera.m[3][0] = 3;
    camera.m[3][1] = -2;
    camera.m[3][2] = -10;
    null.render->setCamera(1.2f, 1.0f, 100.0f, camera);
    // Scale, shear and translation together make this matrix differ from its transpose and from
    // its inverse, so mixing up the forms cannot pass unnoticed.
    Matrix4 world = Matrix4::identity;
    world.m[0][0] = 2;
    world.m[1][0] = 0.5f;
    world.m[3][0] = 4;
    world.m[3][2] = 1;
    null.render->setTransform(0, world);
    // Transforms 3 to 10 belong to the eight texture stages. Each gets its own offset, 1 to 8, so
    // reading the wrong stage gives a different matrix.
    for (int32_t stage = 0; stage < 8; ++stage) {
        Matrix4 texture = Matrix4::identity;
        texture.m[3][0] = float(stage + 1);
        null.render->setTransform(3 + stage, texture);
    }
    Matrix4 view, projection;
    // View and projection are read back from the renderer, so the expected products use what it
    // really holds and not the camera values passed in.
    null.render->getTransform(view, 1);
    null.render->getTransform(projection, 2);
    // The order follows the codes: three consecutive codes share a base, so codes 1 to 3 use the
    // projection and codes 16 to 18 the full product.
    const Matrix4 bases[6] = {projection,   view,         view * projection,
                              world,        world * view, world * view * projection};

    // The tolerance grows with the expected entry: 0.001 around zero, 0.01 around 9. A fixed one
    // would be too strict for the larger entries of the products.
    auto near = [](const Matrix4& a, const Matrix4& b) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-3f * (1 + std::fabs(b.m[r][c])))
                    return false;
        return true;
    };
    // These run first, while the registers still hold the library's zeros, so an identity found
    // there must have been uploaded.
    const uint32_t unknownCodes[] = {27, 28, 1000, 0xffffffffu};
    std::vector<uint32_t> codes(unknownCodes, std::end(unknownCodes));
    for (uint32_t code = 1; code <= AutomaticMatrix::lastCode; ++code) codes.push_back(code);
    for (uint32_t code : codes) {
        // The registers are given as zeros, so a code that uploaded nothing of its own would leave
        // a zero matrix and fail the checks below.
        Technique automatic = technique({Record::vertexConst(7, 0, zero4, code)});
        apply(automatic);
        draw();
        // Register r holds column r of the matrix.
        Matrix4 uploaded;
        // Swapping the indices while reading undoes the transposition of the upload, so the result
        // can be compared directly with the renderer's matrices.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) uploaded.m[c][r] = null.device->vertexConstant(uint32_t(r))[c];
        if (code > AutomaticMatrix::lastCode) {
            EXPECT_TRUE(near(uploaded, Matrix4::identity)) << code;
            continue;
        }
        if (code >= 19) {
            Matrix4 texture;
            // Code 19 is stage 0, transform 3, and code 26 is stage 7, transform 10.
            EXPECT_TRUE(near(uploaded, null.render->getTransform(texture, int32_t(code - 16))))
                << code;
            continue;
        }
        // For code 8, 7 / 3 = 2 selects view * projection and 7 % 3 = 1 selects its inverse.
        const Matrix4& base = bases[(code - 1) / 3];
        switch ((code - 1) % 3) {
            case 0: EXPECT_TRUE(near(uploaded, base)) << code; break;
            // An inverse is checked by multiplying it with its base, which avoids computing the
            // expected inverse with the code under test.
            case 1: EXPECT_TRUE(near(uploaded * base, Matrix4::identity)) << code; break;
            // The registers hold the inverse itself.
            default:
                // Here the upload was not transposed, so reading by columns yields the transpose
                // of the inverse; transposing again recovers it for the product.
                EXPECT_TRUE(near(AutomaticMatrix::transpose(uploaded) * base, Matrix4::identity))
                    << code;
        }
    }
}

TEST_F(DeviceStateTest, IdenticalShadersAndDeclarationReferencesShareTheLibraryObjects) {
    // Two ways lead to a library object: repeating its content, as the vertex shader does, or
    // naming its entry. Vertex and pixel shaders are numbered separately, so entry 0 here is the
    // library's pixel shader.
    Technique states = technique({Record::shader(false, 5, "library vertex shader"),
                                  Record::declarationEntry(4, 0),
                                  Record::shaderEntry(true, 6, 0)});
    EXPECT_TRUE(null.device->calls().empty()) << "nothing new is created";
    auto& library = cache();
    EXPECT_EQ(static_cast<ShaderState&>(*states[0]).shader(),
              static_cast<ShaderState&>(library.current(5)).shader());
    EXPECT_EQ(static_cast<VertexDeclaration&>(*states[1]).declaration(),
              static_cast<VertexDeclaration&>(library.current(4)).declaration());
    EXPECT_EQ(static_cast<ShaderState&>(*states[2]).shader(),
              static_cast<ShaderState&>(library.current(6)).shader());

    Technique another = technique({Record::shader(false, 5, "another vertex shader")});
    EXPECT_EQ(null.device->calls(), std::vector<std::string>{"CreateVertexShader(vs2)"});
    // The library's vertex shader and the new one; the pixel shader is counted apart.
    EXPECT_EQ(cache().sharedObjects().shaderCount(false), 2u);
}

// A technique still held when its device goes keeps its objects, yet a device made anew makes its
// own: nothing of the old device is handed out again.
TEST_F(DeviceStateTest, ADeviceMadeAnewMakesItsOwnObjectsWhileOldOnesAreHeld) {
    const std::vector<Record> records = {Record::shader(false, 5, "technique vertex shader")};
    const Technique kept = technique(records);
    null.render->releaseDevice();
    null.render->createDevice(64, 64, true, true, nullptr);
    // The fixture's pointer still names the released device, and the helpers read their calls
    // through it, so it must be replaced before they are used again.
    null.device = dynamic_cast<Platform::NullDevice*>(null.render->device());
    ASSERT_NE(null.device, nullptr);
    const std::vector<uint8_t> bytes =
        encodedBytes([](aostream& out) { writeTechniqueLibrary(out, library()); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    // The new device needs its own library objects first. They take the number 1 on it, so the
    // technique's shader becomes vs2.
    cache().readLibrary(in);
    null.device->clearCalls();
    const Technique again = technique(records);
    EXPECT_EQ(null.device->calls(), std::vector<std::string>{"CreateVertexShader(vs2)"});
    // The old technique is still alive, so its shader's address cannot have been reused and the
    // inequality really means two objects.
    EXPECT_NE(static_cast<ShaderState&>(*again[0]).shader(),
              static_cast<ShaderState&>(*kept[0]).shader());
}

TEST_F(DeviceStateTest, TechniqueObjectsAreSharedByContentAndGoWithTheirLastUser) {
    const std::vector<Record> records = {
        Record::declaration(
            4, {{0, 0, Platform::DeclType::Float4, 0, Platform::DeclUsage::Position, 0}},
            {16, 0, 0, 0, 0, 0, 0, 0}),
        Record::shader(false, 5, "technique vertex shader"),
        Record::shader(true, 6, "technique pixel shader")};
    // Taken before any technique is read, as the level the counts must return to at the end.
    const Platform::DeviceObjectCounts library = null.device->liveObjects();
    EXPECT_EQ(library.declarations, 1);
    EXPECT_EQ(library.shaders, 2);

    // Held by pointer so that each technique can be destroyed at a chosen moment within the test.
    auto first = std::make_unique<Technique>(technique(records));
    auto second = std::make_unique<Technique>(technique(records));
    EXPECT_EQ(null.device->calls(),
              (std::vector<std::string>{"CreateVertexDeclaration(decl2, 1 elements)",
                                        "CreateVertexShader(vs2)", "CreatePixelShader(ps2)"}))
        << "the second read makes nothing";
    EXPECT_EQ(null.device->liveObjects().declarations, 2);
    EXPECT_EQ(null.device->liveObjects().shaders, 4);

    first.reset();
    EXPECT_EQ(null.device->liveObjects().shaders, 4) << "the second technique still uses them";
    // What the device has bound stays alive until something else replaces it.
    apply(*second);
    // The draw binds the technique's objects to the device, so destroying the technique next does
    // not free them.
    draw();
    second.reset();
    EXPECT_EQ(null.device->liveObjects().shaders, 4);
    // An empty technique with a reset puts the library's objects back in the three slots. That
    // unbinds the technique's objects, whose last user is then gone.
    apply({}, true);
    std::vector<std::string> restored = draw();
    // Sorted because the order of restoring is not what is being tested.
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored,
              (std::vector<std::string>{"SetPixelShader(ps1)", "SetVertexDeclaration(decl1)",
                                        "SetVertexShader(vs1)"}));
    const Platform::DeviceObjectCounts after = null.device->liveObjects();
    EXPECT_EQ(after.declarations, library.declarations);
    EXPECT_EQ(after.shaders, library.shaders);
    // The sharing tables must shrink too; an entry left behind could hand out an object that no
    // longer exists.
    EXPECT_EQ(cache().sharedObjects().declarationCount(), 1u);
    EXPECT_EQ(cache().sharedObjects().shaderCount(true), 1u);

    // Read again, the content makes new objects; the library's numbers still name its own.
    Technique again =
        technique({records[1], Record::declarationEntry(4, 0), Record::shaderEntry(true, 6, 0)});
    // Two from the library plus the one made again; the entries given by number add none.
    EXPECT_EQ(null.device->liveObjects().shaders, 3);
    EXPECT_EQ(static_cast<VertexDeclaration&>(*again[1]).declaration(),
              static_cast<VertexDeclaration&>(cache().current(4)).declaration());
    EXPECT_EQ(static_cast<ShaderState&>(*again[2]).shader(),
              static_cast<ShaderState&>(cache().current(6)).shader());
}

TEST_F(DeviceStateTest, ALibraryObjectOutlivesTechniquesOfTheSameContent) {
    {
        // The technique dies at the end of this block. If it counted as the sole owner, the
        // library's shader would go with it and the lookup by number below would fail.
        Technique same = technique({Record::shader(false, 5, "library vertex shader")});
        EXPECT_EQ(static_cast<ShaderState&>(*same[0]).shader(),
                  static_cast<ShaderState&>(cache().current(5)).shader());
    }
    EXPECT_EQ(null.device->liveObjects().shaders, 2);
    Technique byNumber = technique({Record::shaderEntry(false, 5, 0)});
    EXPECT_EQ(static_cast<ShaderState&>(*byNumber[0]).shader(),
              static_cast<ShaderState&>(cache().current(5)).shader());
    EXPECT_TRUE(null.device->calls().empty());
}

TEST_F(DeviceStateTest, ValuesFromTechniqueSettersAndTextures) {
    Technique states = technique({Record::render(1, Platform::RenderState::SrcBlend, 0),
                                  Record::texture(3, 0), Record::pixelConst(11, 0, {{0, 0, 0, 0}})});
    Base::Variant value;
    value.setFloat(1.5f);
    states[0]->setValue(value);
    // A render state is a 32-bit word, so the float's bits are passed on unchanged: 1.5 becomes
    // 0x3fc00000, not 1.
    EXPECT_EQ(static_cast<RenderState&>(*states[0]).value(), std::bit_cast<uint32_t>(1.5f));

    const float colour[4] = {0.25f, 1, 2, 3};  // alpha, red, green, blue
    value.setFloat4(colour);
    states[2]->setValue(value);
    // The variant has alpha first and the shader register has it last, so the setter moves 0.25
    // from the front to the back.
    EXPECT_EQ((static_cast<ConstantState&>(*states[2]).registers()[0]),
              (std::array<float, 4>{1, 2, 3, 0.25f}));

    Base::RCRef<IResTexture> texture;
    null.render->createTexture(texture, 4, 4, 0, 1, 3, 1, false);
    auto& stage = static_cast<TextureState&>(*states[1]);
    stage.setTexture(texture.get());
    // One reference is this test's own and the other the state's, so the state keeps the texture
    // alive by itself.
    EXPECT_EQ(texture->refCount(), 2);
    apply(states);
    std::vector<std::string> calls = draw();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTexture(0, tex1)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRenderState(19, 0x3fc00000)"), calls.end());
    // The variant still holds the colour from above, which has nothing to do with textures.
    stage.setValue(value);
    EXPECT_EQ(stage.texture(), nullptr) << "any value releases the texture";
}

TEST_F(DeviceStateTest, BadStateDataGivesAClearError) {
    // One register is enough here: the record is valid until its end is cut off below.
    Record shortBlock = Record::vertexConst(7, 0, {{1, 2, 3, 4}});
    std::vector<Record> unknownKind(1);
    unknownKind[0].kind = 12;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Several cases turn on where a block ends. Four registers from slot 9 reach slots 11 and 12,
    // which are pixel registers; from slot 14 they reach 17, beyond the last slot, 16. The
    // declaration list and the vertex shader list hold one entry each, so entry 1 is already
    // outside. Pixel registers from 222 reach 225.
    std::vector<Case> cases = {
        {"a slot beyond the library", bytesOf({Record::render(17, 27, 1)})},
        {"a slot of another kind", bytesOf({Record::render(7, 27, 1)})},
        {"constants running into pixel registers", bytesOf({Record::vertexConst(9, 2, zero4)})},
        {"constants past the last slot", bytesOf({Record::pixelConst(14, 3, zero4)})},
        {"a declaration beyond the list", bytesOf({Record::declarationEntry(4, 1)})},
        {"a shader beyond the list", bytesOf({Record::shaderEntry(false, 5, 1)})},
        {"registers past the register file", bytesOf({Record::pixelConst(11, 222, zero4)})},
        {"a constant without registers", bytesOf({Record::vertexConst(7, 0, {})})},
        {"an unknown kind", bytesOf(unknownKind)},
    };
    std::vector<uint8_t> truncated = bytesOf({shortBlock});
    // Two bytes are less than one four-byte value, so the reader finds a partly present value at
    // the end and not a cleanly missing one.
    truncated.resize(truncated.size() - 2);
    cases.push_back({"a truncated body", truncated});
    cases.push_back({"the most negative declaration count", encodedBytes([](aostream& out) {
                         // Written by hand, as kind, slot and count. INT32_MIN has no positive
                         // counterpart in 32 bits, so a reader that negates the count before
                         // checking it would overflow.
                         writeInt32(out, DeviceStateKind::Declaration);
                         writeUInt32(out, 4);
                         writeInt32(out, INT32_MIN);
                     })});
    for (const Case& testCase : cases) {
        // A fresh stream per case keeps a failed read from affecting where the next one starts.
        aimstream in(testCase.bytes.data(), int32_t(testCase.bytes.size()));
        EXPECT_THROW(cache().readState(in), Base::Errors::Simple) << testCase.what;
    }

    // The state stands at position 0 but names slot 3. Slots are looked up by position, so
    // accepting it would attach later states to the wrong entry.
    std::vector<uint8_t> misplaced =
        encodedBytes([](aostream& out) { writeTechniqueLibrary(out, {Record::render(3, 27, 0)}); });
    aimstream in(misplaced.data(), int32_t(misplaced.size()));
    EXPECT_THROW(cache().readLibrary(in), Base::Errors::Simple)
        << "a library state whose slot is not its position";
    // The failed read must leave the earlier library in place, not an empty or half-filled one.
    EXPECT_EQ(cache().size(), 17u);
}
