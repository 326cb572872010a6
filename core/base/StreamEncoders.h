#pragma once

#include "core/base/Name.h"
#include "core/base/Streams.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

struct Matrix4;
struct Quaternion;
struct Transform;
struct Vector3;

namespace Base {
class ClassInfo;
}

// The engine's on-disk vocabulary: little-endian 32-bit integers and floats, strings with a
// one-byte length, and tagged values. Every reader throws Base::Errors::Simple, naming what it was
// reading, when the stream ends early; every writer throws when the stream does not take it all.

void readBytes(aistream& in, void* buffer, int32_t count, const char* what);
void writeBytes(aostream& out, const void* buffer, int32_t count, const char* what);

// Throws unless count is non-negative and count items of at least itemBytes bytes each can still
// follow in the stream: a corrupt count must not turn into a huge allocation.
void checkCountFits(const aistream& in, int32_t count, int32_t itemBytes, const char* what);

uint8_t readByte(aistream& in);
void writeByte(aostream& out, uint8_t value);
int32_t readInt32(aistream& in);
void writeInt32(aostream& out, int32_t value);
uint32_t readUInt32(aistream& in);
void writeUInt32(aostream& out, uint32_t value);
float readFloat(aistream& in);
void writeFloat(aostream& out, float value);

// One length byte, then that many bytes of text without a terminator. Texts longer than 255 bytes
// are refused.
std::string readString(aistream& in);
void writeString(aostream& out, std::string_view text);
// One length byte counting characters, then two bytes per character (UTF-16 code units). Texts
// of more than 255 units are refused.
std::u16string readWideString(aistream& in);
void writeWideString(aostream& out, std::u16string_view text);
// A name is stored as its text; write it with writeString.
Base::Name readName(aistream& in);
// The empty name, and a name no class is registered under, give null.
const Base::ClassInfo* readClassRef(aistream& in);

Vector3 readVector3(aistream& in);
void writeVector3(aostream& out, const Vector3& vector);
// Stored x, y, z, w although the quaternion is held w first.
Quaternion readQuat(aistream& in);
void writeQuat(aostream& out, const Quaternion& quaternion);
// The 16 floats in memory order.
Matrix4 readMatrix4(aistream& in);
void writeMatrix4(aostream& out, const Matrix4& matrix);
// The 3x3 part row by row, the translation, then the flag word: 52 bytes.
aistream& operator>>(aistream& in, Transform& transform);
aostream& operator<<(aostream& out, const Transform& transform);

// A tag byte, then the payload of tags 1 to 9. Every other tag carries no payload: writing one
// writes the tag alone and reading one leaves the value as it was.
void readValue(aistream& in, Base::Variant& value);
void writeValue(aostream& out, const Base::Variant& value);
// A 32-bit count, then that many tagged values.
void readValueVector(aistream& in, Base::VariantList& values);
void writeValueVector(aostream& out, const Base::VariantList& values);
