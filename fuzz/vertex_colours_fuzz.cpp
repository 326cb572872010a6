// An instance's "_vrtdiff" image as the mesh loader reads it (texels kept), turned into vertex
// colours of both codings for meshes of a few vertices and of one vertex per pixel.
#include "core/base/Errors.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"
#include "render/VertexColours.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryImageService service;
    service.files["fuzz.atx"].assign(data, data + size);
    service.open("fuzz", false, false);
    try {
        RIMAGE image(service, "fuzz", false, false);
        const int64_t pixels = int64_t(image.getWidth()) * image.getHeight();
        for (int64_t vertices : {int64_t(0), int64_t(3), pixels})
            for (bool floats : {false, true}) {
                try {
                    vertexColoursOf(image, "fuzz", int32_t(vertices), floats);
                } catch (const Base::Errors::Unknown&) {
                }
            }
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
