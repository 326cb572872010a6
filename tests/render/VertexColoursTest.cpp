// An instance's "_vrtdiff" image read as vertex colours: one pixel per vertex, as four floats or
// packed words.
#include "core/base/Errors.h"
#include "render/IMAGE.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"
#include "render/VertexColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// An image of four-float pixels, pixel i = (1, i, 0.5, 2) unless it is the poisoned one.
std::unique_ptr<RIMAGE> floatImage(MemoryImageService& service, int32_t width, int32_t height,
                                   int32_t poisoned = -1) {
    // The four values of a pixel are in the order alpha, red, green, blue, so the pixel number, or
    // the NaN, is the red one and the 2 is blue.
    auto image = std::make_unique<RIMAGE>(service, "colours", width, height,
                                          ImageFormat::afrfgfbf, 1, 1);
    // Pixels are numbered along a row first: in a 2 x 2 image pixel 2 is column 0 of row 1.
    for (int32_t i = 0; i < width * height; ++i)
        image->setPixel({1, i == poisoned ? std::numeric_limits<float>::quiet_NaN() : float(i),
                         0.5f, 2},
                        i % width, i / width);
    return image;
}

}  // namespace

TEST(VertexColoursTest, EachVertexTakesItsPixelInRowOrder) {
    MemoryImageService service;
    // Both shapes hold four pixels with the same numbers, so they must give the same table.
    for (const auto& [width, height] : {std::pair{4, 1}, std::pair{2, 2}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const std::unique_ptr<RIMAGE> image = floatImage(service, width, height);
        // The last argument chooses which array is filled: four floats a vertex, 16 in all, or one
        // word a vertex.
        const VertexColourTable floats = vertexColoursOf(*image, "colours", 4, true);
        ASSERT_EQ(floats.floats.size(), 16u);
        EXPECT_TRUE(floats.packed.empty());
        for (int32_t v = 0; v < 4; ++v) {
            EXPECT_FLOAT_EQ(floats.floats[size_t(4 * v)], float(v)) << "red";
            // Alpha comes first in the pixel but last in the table, at offset 3 of each vertex.
            EXPECT_FLOAT_EQ(floats.floats[size_t(4 * v + 3)], 1) << "alpha";
        }
        // Packed, the light beyond 1 saturates.
        const VertexColourTable packed = vertexColoursOf(*image, "colours", 4, false);
        ASSERT_EQ(packed.packed.size(), 4u);
        EXPECT_EQ(packed.packed[0], (Color{1, 0, 0.5f, 1}.toUInt32()));
        // Red 3 and blue 2 both come down to 1, while green stays at 0.5.
        EXPECT_EQ(packed.packed[3], (Color{1, 1, 0.5f, 1}.toUInt32()));
    }
}

TEST(VertexColoursTest, AnImageThatDoesNotFitOrHoldsNoNumberIsRefused) {
    MemoryImageService service;
    struct Case {
        int32_t width, vertices, poisoned;
        const char* message;
    };
    // The images are one row high, so the width is the number of pixels. It must equal the number
    // of vertices: one too many is refused like one too few.
    const Case cases[] = {
        {3, 4, -1, "hold 3 colours for 4 vertices"},
        {5, 4, -1, "hold 5 colours for 4 vertices"},
        {4, 4, 2, "not a number at vertex 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::unique_ptr<RIMAGE> image = floatImage(service, c.width, 1, c.poisoned);
        // The refusal must not depend on the output form, so each case runs for floats and for
        // packed words.
        for (bool floats : {true, false}) {
            try {
                vertexColoursOf(*image, "city\\day\\HDR\\tsentralny_vrtdiff", c.vertices, floats);
                // Reached only when nothing was thrown. An exception of another type is not caught
                // here and fails the test as well.
                ADD_FAILURE() << "accepted";
            } catch (const Base::Errors::Simple& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find(c.message), std::string::npos) << message;
                // The message has to name the image, so that the file at fault can be found.
                EXPECT_NE(message.find("tsentralny_vrtdiff"), std::string::npos) << message;
            }
        }
    }
}
