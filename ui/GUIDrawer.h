#pragma once

#include "core/base/RCObject.h"
#include "render/RTech.h"
#include "ui/SkinElement.h"

#include <array>
#include <cstdint>
#include <vector>

class Tech;

namespace GUI {

// A pre-transformed vertex in window pixels (28 bytes); colour is ARGB.
struct QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// Top left, top right, bottom left, bottom right: the triangles (0, 1, 2) and (2, 1, 3).
struct Quad {
    QuadVertex corners[4];
};
static_assert(sizeof(QuadVertex) == 28 && sizeof(Quad) == 112);

// A vertex coordinate on its pixel's boundary, so that texels land on pixels one to one:
// 10.0 stays 10, 10.4 becomes 11.
float snapped(float coordinate);

// The element stretched over the rectangle, its corners snapped.
Quad stretchedQuad(uint32_t colour, const SkinElement& element, float x, float y, float width,
                   float height);

// Draws textured quads with the technique "gui_normal" and lends "guiFont" to the texts.
class GUIDrawer {
public:
    static constexpr int32_t maxQuadsPerDraw = 1000;

    GUIDrawer();
    GUIDrawer(const GUIDrawer&) = delete;
    GUIDrawer& operator=(const GUIDrawer&) = delete;
    virtual ~GUIDrawer();

    // Takes both techniques; true only when both exist.
    bool init();
    void release();

    // The quads with the element's texture, in draws of at most maxQuadsPerDraw; nothing
    // without the technique.
    void drawQuads(const Quad* quads, int32_t count, const SkinElement& element);
    // Appends the quads of the element over the rectangle, stretched or tiled on each axis, and
    // returns how many. An axis whose tile is below a pixel is stretched instead.
    static int32_t drawImage(uint32_t colour, std::vector<Quad>& quads,
                             const SkinElement& element, float x, float y, float width,
                             float height, bool tileX, bool tileY);

    Tech* imageTechnique() const;
    Tech* fontTechnique() const;
    const std::array<uint16_t, 6 * maxQuadsPerDraw>& indices() const { return indices_; }

private:
    Base::RCRef<Tech> image_;
    Base::RCRef<Tech> font_;
    std::array<uint16_t, 6 * maxQuadsPerDraw> indices_{};
};

}  // namespace GUI
