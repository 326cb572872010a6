/*
 * Stores, copies, frees and compares tagged values. The tag alone decides who owns the payload:
 * text, matrices, vectors and four floats are deep copies, objects and shared blocks are counted
 * references, and the rest are plain bits. Setters first clear the old payload and write the tag
 * last, so a failed allocation after clearing leaves an empty value. A new owning tag needs a case
 * in both copyPayloadFrom and clear, or its payload is shared without being counted, or leaks.
 */
#include "core/base/Variant.h"

#include "core/base/Errors.h"
#include "core/base/Matrix4.h"
#include "core/base/Quaternion.h"
#include "core/base/Vector3.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace Base {

namespace {

// Takes the terminator along, so "abc" needs 4 bytes. The text must not be null, and the copy is
// released with delete[].
char* copyText(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

Variant::Variant(const Variant& other) {
    copyPayloadFrom(other);
}

// Emptying the source's tag hands over ownership: its destructor then frees nothing. Being
// noexcept lets a growing VariantList move its values instead of copying them.
Variant::Variant(Variant&& other) noexcept
    : payload_(other.payload_), tag_(std::exchange(other.tag_, Empty)) {}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // The copy is made before the old payload goes, so an exception while copying leaves this
        // value unchanged.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // Without this test a self-move would free the payload and then keep the dangling pointer.
    if (this != &other) {
        clear();
        payload_ = other.payload_;
        tag_ = std::exchange(other.tag_, Empty);
    }
    return *this;
}

// Overwrites tag and payload without freeing anything, so it may run only on a value that owns
// nothing, as in the copy constructor.
void Variant::copyPayloadFrom(const Variant& other) {
    tag_ = other.tag_;
    switch (tag_) {
        case String:
        case NameText: payload_.text = copyText(other.payload_.text); break;
        case Object:
            payload_.object = other.payload_.object;
            payload_.object->addRef();
            break;
        case Matrix: payload_.matrix = new Matrix4(*other.payload_.matrix); break;
        case Vector: payload_.vector = new Vector3(*other.payload_.vector); break;
        case Float4:
            payload_.floats = new float[4];
            std::memcpy(payload_.floats, other.payload_.floats, 4 * sizeof(float));
            break;
        case SharedBlock:
            payload_.block = other.payload_.block;
            ++payload_.block[0];
            break;
        // Empty, bool, int, float and the plain words 10 to 16 own nothing, so copying the bits is
        // enough.
        default: payload_ = other.payload_; break;
    }
}

void Variant::clear() {
    switch (tag_) {
        case String:
        case NameText: delete[] payload_.text; break;
        case Object: payload_.object->release(); break;
        case Matrix: delete payload_.matrix; break;
        case Vector: delete payload_.vector; break;
        case Float4: delete[] payload_.floats; break;
        case SharedBlock:
            // The block's first word is its count; the last holder frees it with free, matching
            // the malloc it came from.
            if (--payload_.block[0] == 0) std::free(payload_.block);
            break;
        default: break;
    }
    // Only the tag is reset. The payload keeps its old bits, which no longer mean anything, and a
    // second clear does nothing.
    tag_ = Empty;
}

void Variant::setBool(bool value) {
    clear();
    uint8_t byte = value ? 1 : 0;
    std::memcpy(&payload_.word, &byte, 1);  // little-endian: the low byte
    tag_ = Bool;
}

void Variant::setInt(int32_t value) {
    clear();
    payload_.integer = value;
    tag_ = Int;
}

void Variant::setFloat(float value) {
    clear();
    payload_.real = value;
    tag_ = Float;
}

void Variant::setString(const std::string& text) {
    clear();
    // Copies up to the first zero character, so text after an embedded zero is dropped.
    payload_.text = copyText(text.c_str());
    tag_ = String;
}

void Variant::setString(const char* text) {
    char* copy = copyText(text);  // before clearing: the text may be this value's own
    clear();
    payload_.text = copy;
    tag_ = NameText;
}

void Variant::setObject(const RCRef<>& object) {
    clear();
    // The old value is already gone here, so a null reference empties the variant rather than
    // leaving it alone.
    if (!object) return;
    payload_.object = object.get();
    payload_.object->addRef();
    tag_ = Object;
}

void Variant::setMatrix4(const Matrix4& matrix) {
    clear();
    payload_.matrix = new Matrix4(matrix);
    tag_ = Matrix;
}

void Variant::setVector3(const Vector3& vector) {
    clear();
    payload_.vector = new Vector3(vector);
    tag_ = Vector;
}

void Variant::setQuaternion(const Quaternion& quaternion) {
    const float values[4] = {quaternion.w, quaternion.x, quaternion.y, quaternion.z};
    setFloat4(values);
}

void Variant::setFloat4(const float values[4]) {
    // Copied before clearing, since the values may be this variant's own floats.
    float* copy = new float[4];
    std::memcpy(copy, values, 4 * sizeof(float));
    clear();
    payload_.floats = copy;
    tag_ = Float4;
}

void Variant::setPlainWord(uint32_t tag, uint32_t word) {
    // The check comes before clear, so a refused tag leaves the value intact. Letting an owning
    // tag such as 4 through would make clear free the word as a pointer.
    if (tag < firstPlainWordTag || tag > lastPlainWordTag)
        throw Errors::Simple(formatString("Variant::setPlainWord: tag %u is not a plain word", tag));
    clear();
    payload_.word = word;
    tag_ = tag;
}

void Variant::setSharedBlock(int32_t* block) {
    clear();
    ++block[0];
    payload_.block = block;
    tag_ = SharedBlock;
}

// The tag is not checked: the payload is a valid matrix pointer only under tag 7. The vector and
// quaternion readers likewise rely on tags 8 and 9.
const Matrix4& Variant::asMatrix4() const {
    return *payload_.matrix;
}

const Vector3& Variant::asVector3() const {
    return *payload_.vector;
}

Quaternion Variant::asQuaternion() const {
    const float* f = payload_.floats;
    return Quaternion{f[0], f[1], f[2], f[3]};
}

bool Variant::equals(const Variant& other) const {
    // Kinds are not converted, so int 1 differs from float 1, and a string differs from a name
    // with the same text.
    if (tag_ != other.tag_) return false;
    switch (tag_) {
        case Empty: return true;
        // setBool writes just the low byte, so the other bytes may hold leftovers and must be
        // masked off.
        case Bool: return (payload_.word & 0xff) == (other.payload_.word & 0xff);
        case Int: return payload_.integer == other.payload_.integer;
        case Float: return payload_.real == other.payload_.real;
        case String:
        case NameText: return std::strcmp(payload_.text, other.payload_.text) == 0;
        case Object: return payload_.object == other.payload_.object;
        // This holds even when such a value is compared with itself, so equals cannot be used to
        // find one in a list.
        default: return false;  // matrices, vectors, four floats and beyond never compare equal
    }
}

Variant boolValue(bool value) {
    Variant result;
    result.setBool(value);
    return result;
}

Variant intValue(int32_t value) {
    Variant result;
    result.setInt(value);
    return result;
}

Variant floatValue(float value) {
    Variant result;
    result.setFloat(value);
    return result;
}

Variant stringValue(const std::string& text) {
    Variant result;
    result.setString(text);
    return result;
}

// The pointer overload of setString gives tag 5. A literal passed straight to setString therefore
// becomes a name, while stringValue turns it into a std::string and gives tag 4.
Variant nameValue(const char* text) {
    Variant result;
    result.setString(text);
    return result;
}

}  // namespace Base
