#pragma once

#include "core/base/Name.h"
#include "core/base/RCObject.h"

#include <cstdint>
#include <string>
#include <vector>

struct Matrix4;
struct Quaternion;
struct Vector3;

namespace Base {

// The engine's one dynamically typed value: a payload and a tag that says what the payload is and
// who owns it. Script arguments, settings, pack headers and entity data all carry these.
class Variant {
public:
    enum Tag : uint32_t {
        Empty = 0,
        Bool = 1,
        Int = 2,
        Float = 3,
        String = 4,
        NameText = 5,  // a name carried as its text
        Object = 6,
        Matrix = 7,
        Vector = 8,
        Float4 = 9,    // a quaternion (w, x, y, z) or any four floats
        SharedBlock = 17,
    };
    // Tags 10 to 16 are plain words that nobody owns.
    static constexpr uint32_t firstPlainWordTag = 10;
    static constexpr uint32_t lastPlainWordTag = 16;

    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { clear(); }

    uint32_t tag() const { return tag_; }
    bool isEmpty() const { return tag_ == Empty; }

    void clear();
    // Writes only the payload's low byte; the other bytes keep what they held.
    void setBool(bool value);
    void setInt(int32_t value);
    void setFloat(float value);
    void setString(const std::string& text);  // tag 4
    void setString(const char* text);         // tag 5, a name's text
    void setObject(const RCRef<>& object);    // a null reference leaves the value empty
    void setMatrix4(const Matrix4& matrix);
    void setVector3(const Vector3& vector);
    void setQuaternion(const Quaternion& quaternion);
    void setFloat4(const float values[4]);
    void setPlainWord(uint32_t tag, uint32_t word);
    // A malloc'd block whose first word is its own reference count; adds one reference.
    void setSharedBlock(int32_t* block);

    // Readers take the payload as it is: there is no conversion between kinds.
    uint32_t word() const { return payload_.word; }
    bool asBool() const { return (payload_.word & 0xff) != 0; }
    int32_t asInt() const { return payload_.integer; }
    float asFloat() const { return payload_.real; }
    const char* asText() const { return payload_.text; }
    RCObject* asObject() const { return payload_.object; }
    const Matrix4& asMatrix4() const;
    const Vector3& asVector3() const;
    const float* asFloat4() const { return payload_.floats; }
    Quaternion asQuaternion() const;
    int32_t* asSharedBlock() const { return payload_.block; }

    // The object of a tag 6 value; null for every other tag, so that a script argument of another
    // kind never turns its payload into a pointer.
    RCRef<> toObject() const { return RCRef<>(tag_ == Object ? payload_.object : nullptr); }
    // Only for tags 4 and 5.
    Name toName() const { return Name(payload_.text); }

    bool equals(const Variant& other) const;

private:
    union Payload {
        uint32_t word;
        int32_t integer;
        float real;
        char* text;
        RCObject* object;
        Matrix4* matrix;
        Vector3* vector;
        float* floats;
        int32_t* block;
    };

    void copyPayloadFrom(const Variant& other);

    Payload payload_{.text = nullptr};
    uint32_t tag_ = Empty;
};

using VariantList = std::vector<Variant>;

// Values made in one expression, for argument lists, keys and data tables.
Variant boolValue(bool value);
Variant intValue(int32_t value);
Variant floatValue(float value);
Variant stringValue(const std::string& text);  // tag 4
Variant nameValue(const char* text);            // tag 5

}  // namespace Base
