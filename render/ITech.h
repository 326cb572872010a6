#pragma once

#include "core/base/Matrix4.h"
#include "core/base/Vector3.h"

#include <cstdint>
#include <string_view>

class IResTexture;

// A technique as its user sees it: named values and textures set on this user's instance, and
// apply before each draw, which only files requests that the next draw commits. Names that the
// technique does not declare are ignored.
class ITech {
public:
    virtual ~ITech() = default;

    // Requests the technique's states; with reset, the slots that earlier techniques left away
    // from their library defaults and this one does not request return to them. pass is unused.
    virtual void apply(int32_t pass, bool reset) = 0;
    // Raw bytes into a vertex constant's registers.
    virtual void setData(std::string_view name, const void* data, uint32_t byteCount) = 0;
    virtual void setMatrix(std::string_view name, const Matrix4& matrix) = 0;
    // Colours as alpha, red, green, blue.
    virtual void setVector4(std::string_view name, float f0, float f1, float f2, float f3) = 0;
    virtual void setVector3(std::string_view name, const Vector3& vector) = 0;
    virtual void setFloat(std::string_view name, float value) = 0;
    virtual void setInt(std::string_view name, int32_t value) = 0;
    virtual void setBool(std::string_view name, bool value) = 0;

    // The technique's parameters; out stays as it was for a name without a parameter of that
    // shape.
    virtual void getMatrix(std::string_view name, Matrix4& out) const = 0;
    virtual void getVector4(std::string_view name, float out[4]) const = 0;
    virtual void getVector3(std::string_view name, Vector3& out) const = 0;
    virtual void getFloat(std::string_view name, float& out) const = 0;
    virtual void getInt(std::string_view name, int32_t& out) const = 0;
    virtual void getBool(std::string_view name, bool& out) const = 0;

    // The named texture state holds the texture (counted); null empties it.
    virtual void setTexture(std::string_view name, IResTexture* texture) = 0;
};
