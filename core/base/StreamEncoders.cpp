#include "core/base/StreamEncoders.h"

#include "core/base/ClassRegistry.h"
#include "core/base/EntityRefStreaming.h"
#include "core/base/Errors.h"
#include "core/base/Matrix4.h"
#include "core/base/Quaternion.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"

#include <bit>
#include <cstring>

// Values go to the stream as they lie in memory, which is the on-disk order only here.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr size_t maxStringLength = 255;

template <class T>
T readPlain(aistream& in, const char* what) {
    T value;
    readBytes(in, &value, sizeof value, what);
    return value;
}

template <class T>
void writePlain(aostream& out, const T& value, const char* what) {
    writeBytes(out, &value, sizeof value, what);
}

void readFloats(aistream& in, float* values, int32_t count, const char* what) {
    readBytes(in, values, count * int32_t(sizeof(float)), what);
}

void writeFloats(aostream& out, const float* values, int32_t count, const char* what) {
    writeBytes(out, values, count * int32_t(sizeof(float)), what);
}

}  // namespace

void readBytes(aistream& in, void* buffer, int32_t count, const char* what) {
    int32_t start = in.tell();
    int32_t delivered = in.read(buffer, count);
    if (delivered != count)
        throw Base::Errors::Simple(Base::formatString(
            "Unexpected end of data while reading %s: %d of %d bytes at byte %d", what, delivered,
            count, start));
}

void writeBytes(aostream& out, const void* buffer, int32_t count, const char* what) {
    int32_t taken = out.write(buffer, count);
    if (taken != count)
        throw Base::Errors::Simple(Base::formatString(
            "Could not write %s: the stream took %d of %d bytes", what, taken, count));
}

void checkCountFits(const aistream& in, int32_t count, int32_t itemBytes, const char* what) {
    int64_t left = int64_t(in.size()) - in.tell();
    if (count < 0 || int64_t(count) * itemBytes > left)
        throw Base::Errors::Simple(Base::formatString(
            "Bad count of %s: %d at byte %d, with %lld bytes left", what, count, in.tell(),
            static_cast<long long>(left)));
}

uint8_t readByte(aistream& in) {
    return readPlain<uint8_t>(in, "a byte");
}

void writeByte(aostream& out, uint8_t value) {
    writePlain(out, value, "a byte");
}

int32_t readInt32(aistream& in) {
    return readPlain<int32_t>(in, "a 32-bit integer");
}

void writeInt32(aostream& out, int32_t value) {
    writePlain(out, value, "a 32-bit integer");
}

uint32_t readUInt32(aistream& in) {
    return readPlain<uint32_t>(in, "a 32-bit integer");
}

void writeUInt32(aostream& out, uint32_t value) {
    writePlain(out, value, "a 32-bit integer");
}

float readFloat(aistream& in) {
    return readPlain<float>(in, "a float");
}

void writeFloat(aostream& out, float value) {
    writePlain(out, value, "a float");
}

std::string readString(aistream& in) {
    uint8_t length = readPlain<uint8_t>(in, "a string's length");
    std::string text(length, '\0');
    readBytes(in, text.data(), length, "a string");
    return text;
}

void writeString(aostream& out, std::string_view text) {
    // The length byte cannot say more, and a longer text would wreck everything after it.
    if (text.size() > maxStringLength)
        throw Base::Errors::Simple(Base::formatString(
            "Cannot write \"%.32s...\" (%zu bytes): a stored string holds at most 255 bytes",
            std::string(text).c_str(), text.size()));
    writePlain(out, uint8_t(text.size()), "a string's length");
    writeBytes(out, text.data(), int32_t(text.size()), "a string");
}

std::u16string readWideString(aistream& in) {
    uint8_t length = readPlain<uint8_t>(in, "a wide string's length");
    std::u16string text(length, u'\0');
    readBytes(in, text.data(), length * int32_t(sizeof(char16_t)), "a wide string");
    return text;
}

void writeWideString(aostream& out, std::u16string_view text) {
    if (text.size() > maxStringLength)
        throw Base::Errors::Simple(Base::formatString(
            "Cannot write a wide string of %zu characters: a stored string holds at most 255",
            text.size()));
    writePlain(out, uint8_t(text.size()), "a wide string's length");
    writeBytes(out, text.data(), int32_t(text.size() * sizeof(char16_t)), "a wide string");
}

Base::Name readName(aistream& in) {
    return Base::Name(readString(in));
}

const Base::ClassInfo* readClassRef(aistream& in) {
    Base::Name name = readName(in);
    return name.empty() ? nullptr : Base::ClassRegistry::instance().find(name);
}

Vector3 readVector3(aistream& in) {
    float f[3];
    readFloats(in, f, 3, "a vector");
    return Vector3{f[0], f[1], f[2]};
}

void writeVector3(aostream& out, const Vector3& vector) {
    const float f[3] = {vector.x, vector.y, vector.z};
    writeFloats(out, f, 3, "a vector");
}

Quaternion readQuat(aistream& in) {
    float f[4];
    readFloats(in, f, 4, "a quaternion");
    return Quaternion{f[3], f[0], f[1], f[2]};
}

void writeQuat(aostream& out, const Quaternion& quaternion) {
    const float f[4] = {quaternion.x, quaternion.y, quaternion.z, quaternion.w};
    writeFloats(out, f, 4, "a quaternion");
}

Matrix4 readMatrix4(aistream& in) {
    Matrix4 matrix;
    readFloats(in, &matrix.m[0][0], 16, "a matrix");
    return matrix;
}

void writeMatrix4(aostream& out, const Matrix4& matrix) {
    writeFloats(out, &matrix.m[0][0], 16, "a matrix");
}

aistream& operator>>(aistream& in, Transform& transform) {
    readFloats(in, &transform.matrix.m[0][0], 9, "a transform's matrix");
    transform.translation = readVector3(in);
    transform.flags = readPlain<uint32_t>(in, "a transform's flags");
    return in;
}

aostream& operator<<(aostream& out, const Transform& transform) {
    writeFloats(out, &transform.matrix.m[0][0], 9, "a transform's matrix");
    writeVector3(out, transform.translation);
    writePlain(out, transform.flags, "a transform's flags");
    return out;
}

void readValue(aistream& in, Base::Variant& value) {
    using Base::Variant;
    uint8_t tag = readPlain<uint8_t>(in, "a value's tag");
    switch (tag) {
        case Variant::Bool: value.setBool(readPlain<uint8_t>(in, "a truth value") != 0); break;
        case Variant::Int: value.setInt(readPlain<int32_t>(in, "an integer value")); break;
        case Variant::Float: value.setFloat(readPlain<float>(in, "a float value")); break;
        case Variant::String: value.setString(readString(in)); break;
        case Variant::NameText: value.setString(readString(in).c_str()); break;
        case Variant::Object: {
            Base::RCRef<> handle;
            readEntityRef(in, handle);
            value.setObject(handle);  // a null reference leaves the value empty
            break;
        }
        case Variant::Matrix: value.setMatrix4(readMatrix4(in)); break;
        case Variant::Vector: value.setVector3(readVector3(in)); break;
        case Variant::Float4: {
            // Floats 1, 2, 3 come first and float 0 last: x, y, z, w of a quaternion.
            float stored[4];
            readFloats(in, stored, 4, "a four-float value");
            const float f[4] = {stored[3], stored[0], stored[1], stored[2]};
            value.setFloat4(f);
            break;
        }
        default: break;  // no payload: the value stays as it was
    }
}

void writeValue(aostream& out, const Base::Variant& value) {
    using Base::Variant;
    uint32_t tag = value.tag();
    writePlain(out, uint8_t(tag), "a value's tag");
    switch (tag) {
        case Variant::Bool:
            writePlain(out, uint8_t(value.asBool() ? 1 : 0), "a truth value");
            break;
        case Variant::Int: writePlain(out, value.asInt(), "an integer value"); break;
        case Variant::Float: writePlain(out, value.asFloat(), "a float value"); break;
        case Variant::String:
        case Variant::NameText: writeString(out, value.asText()); break;
        case Variant::Object: writeEntityRef(out, value.toObject()); break;
        case Variant::Matrix: writeMatrix4(out, value.asMatrix4()); break;
        case Variant::Vector: writeVector3(out, value.asVector3()); break;
        case Variant::Float4: {
            const float* f = value.asFloat4();
            const float stored[4] = {f[1], f[2], f[3], f[0]};
            writeFloats(out, stored, 4, "a four-float value");
            break;
        }
        default: break;  // no payload: the tag alone
    }
}

void readValueVector(aistream& in, Base::VariantList& values) {
    int32_t count = readInt32(in);
    checkCountFits(in, count, 1, "tagged values");
    // A stream's size may be only a claim (a compressed pack's is): the list grows with the values
    // actually read, never to the count up front.
    values.clear();
    for (int32_t i = 0; i < count; ++i) readValue(in, values.emplace_back());
}

void writeValueVector(aostream& out, const Base::VariantList& values) {
    writeInt32(out, int32_t(values.size()));
    for (const Base::Variant& value : values) writeValue(out, value);
}
