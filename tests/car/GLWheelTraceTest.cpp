// The skid marks drawn on OpenGL through the sample "wheelTrace" technique, after the scene and
// its post effects, as the "realize" channel draws them.
#include "builder/SampleTechniques.h"
#include "builder/SampleWheelTrace.h"
#include "car/WheelTraceTestSupport.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "support/GLRenderDevice.h"
#include "support/SettingChanges.h"

#include <array>
#include <memory>

namespace {

constexpr int32_t screenSize = 64;
constexpr uint32_t clearColour = 0xff0000ff;

class GLWheelTraceTest : public WheelTraceFixture {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        if (!render) return;
        folder = std::make_unique<PackFolder>();
        settings.set("system", "resourcePath", Base::stringValue("."));
        g_render = render;
        Builder::writeTechniqueLibrary(".");
        render->loadTechLibrary();
        Formats::PackWriter writer;
        Builder::addStartupTechniques(writer, 2);
        Builder::addFontTechnique(writer, 2);
        Builder::addWheelTraceTechnique(writer);
        Builder::addWheelTraceImage(writer);
        folder->writePack("traces", writer);
        pack = ResourceMgr::instance().loadPack("traces", false);
        aimstream nothing(nullptr, 0);
        trace->init(nothing, Base::Name("dyn"), Entity::Fresh);
        trace->setUp({car});
    }

    void TearDown() override {
        trace->destroy();
        pack.reset();
        gl.close();
        g_render = nullptr;
        folder.reset();
        settings.restore();
    }

    // A ribbon as wide as the view, 4 m long along z from the origin, of full opacity.
    void layRibbon() {
        lastWheelWidth = 4;
        car->opacity = 1;
        slip(0, true);
        drive(0.1f, 40);
    }

    // Looking straight down from 3 m above the ribbon's middle.
    void lookDown() {
        Matrix4 camera = Matrix4::identity;
        camera.m[1][1] = 0, camera.m[1][2] = 1;   // up: +z
        camera.m[2][1] = -1, camera.m[2][2] = 0;  // forward: -y
        camera.m[3][1] = 3, camera.m[3][2] = 2;
        render->setCamera(1.0f, 0.1f, 100, camera);
    }

    // A white body 1 m above the road over the left half of the view, drawn with depth.
    void drawBody() {
        const std::array<Vector3, 6> corners = {
            Vector3{-10, 1, -10}, {0, 1, -10}, {0, 1, 10}, {-10, 1, -10}, {0, 1, 10}, {-10, 1, 10}};
        render->setTransform(0, Matrix4::identity);
        const Base::RCRef<Tech> solid = Tech::find("testSOLID");
        solid->setVector4("color", 1, 1, 1, 1);  // alpha, red, green, blue
        solid->apply(0, false);
        render->drawUP(0, 2, corners.data());
    }

    // A screen-space draw leaves depth testing off, as the post effects do: this one falls
    // outside the view.
    void drawScreenSpaceOutside() {
        struct {
            float x, y, z, rhw, u, v;
        } const corners[4] = {{-20, -20, 0, 1, 0, 0},
                              {-10, -20, 0, 1, 1, 0},
                              {-10, -10, 0, 1, 1, 1},
                              {-20, -10, 0, 1, 0, 1}};
        Tech::find("font")->apply(0, false);
        render->drawUP(1, 2, corners);
    }

    uint32_t pixel(int32_t x, int32_t y) {
        Platform::GraphicsDevice& device = *render->device();
        return device.readPixels(device.backBuffer())[size_t(y * screenSize + x)];
    }

    SettingChanges settings;
    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::unique_ptr<PackFolder> folder;
    Base::RCRef<ResPack> pack;
};

}  // namespace

TEST_F(GLWheelTraceTest, AMarkBehindTheBodyIsHiddenByIt) {
    layRibbon();
    lookDown();
    render->beginFrame();
    render->clear(clearColour);
    drawBody();
    drawScreenSpaceOutside();
    trace->draw(Tech::find("wheelTrace").get());
    render->endFrame();

    for (int32_t y : {8, 32, 56}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixel(8, y), 0xffffffffu) << std::hex << pixel(8, y);  // the body, over the mark
        EXPECT_EQ(pixel(28, y), 0xffffffffu) << std::hex << pixel(28, y);
        // Beside the body the dark rubber darkens the blue road.
        EXPECT_LT(pixel(48, y) & 0xff, 0xc0u) << std::hex << pixel(48, y);
    }
}
