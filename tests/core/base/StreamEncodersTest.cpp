/*
 * Checks the binary encoding of tagged values, strings, quaternions, transforms and value lists.
 * Expected bytes are mostly spelled out by hand, so a change made to writer and reader alike still
 * fails here, where a plain round trip would pass. encodedBytes runs a writing lambda and returns
 * what it produced; an aimstream then reads those bytes, and its tell() shows how far a reader
 * got. The later tests turn to failure: overlong strings, input cut short and positions outside a
 * buffer have to raise Base::Errors::Simple.
 */
#include "core/base/ClassInfo.h"
#include "core/base/Errors.h"
#include "core/base/Matrix4.h"
#include "core/base/Quaternion.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Base::Variant;
using Base::VariantList;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives the float's bytes in the host's order. The literals in the tables, such as 00 00 80 3F for
// 1.0f, are little-endian, so the two agree on a little-endian host.
Bytes floatBytes(float value) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

Bytes encodeValue(const Variant& value) {
    return encodedBytes([&](aostream& out) { writeValue(out, value); });
}

// Reads one value from the bytes into target and checks that every byte was consumed.
void decodeValue(const Bytes& bytes, Variant& target) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    readValue(in, target);
    EXPECT_EQ(in.tell(), in.size());
}

// One tagged value: set stores it in an empty Variant, and bytes is its whole encoding with the
// tag byte first. kind just labels a failure.
struct GoldenCase {
    const char* kind;
    std::function<void(Variant&)> set;
    Bytes bytes;
};

class StreamTestClass : public Base::Object {
    BASE_OBJECT(StreamTestClass)
};

}  // namespace

// This registration lets readClassRef find the class by its text in NamesAndClassReferences;
// without it the name would be as unknown as "NoSuchStreamClass".
BASE_REGISTER_CLASS(StreamTestClass, "StreamTestClass", void)

TEST(StreamEncoders, EveryTaggedKindHasItsGoldenBytesAndReadsBack) {
    Matrix4 matrix;
    matrix.m[3][0] = 2;  // translation lies in the last row, after the 12 floats of rotation
    // The tag 7 comes first and 16 floats follow, 65 bytes in all. The 2 in m[3][0] is float
    // number 12 counting from 0, so it starts at byte 1 + 12 * 4 = 49; a transposed matrix would
    // put it elsewhere.
    Bytes matrixBytes = {7};
    for (const auto& row : matrix.m)
        for (float f : row) {
            Bytes one = floatBytes(f);
            matrixBytes.insert(matrixBytes.end(), one.begin(), one.end());
        }

    // The two setString overloads differ in the tag alone: a std::string gives 4 and a literal
    // gives 5, with the same length byte and characters behind it. The int -2 is FE FF FF FF,
    // lowest byte first. Quaternion{1, 2, 3, 4} lists w first but is stored with w last, so its
    // payload starts with 2.0f.
    const GoldenCase cases[] = {
        {"true", [](Variant& v) { v.setBool(true); }, {1, 1}},
        {"false", [](Variant& v) { v.setBool(false); }, {1, 0}},
        {"int", [](Variant& v) { v.setInt(-2); }, {2, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"float", [](Variant& v) { v.setFloat(1.0f); }, {3, 0x00, 0x00, 0x80, 0x3F}},
        {"string", [](Variant& v) { v.setString(std::string("ab")); }, {4, 2, 'a', 'b'}},
        {"name", [](Variant& v) { v.setString("ab"); }, {5, 2, 'a', 'b'}},
        {"empty string", [](Variant& v) { v.setString(std::string()); }, {4, 0}},
        {"matrix", [&](Variant& v) { v.setMatrix4(matrix); }, matrixBytes},
        {"vector",
         [](Variant& v) { v.setVector3(Vector3{1, 2, 3}); },
         {8, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}},
        {"quaternion w=1 x=2 y=3 z=4 as x, y, z, w",
         [](Variant& v) { v.setQuaternion(Quaternion{1, 2, 3, 4}); },
         {9, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40, 0, 0, 0x80, 0x3F}},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Variant original;
        c.set(original);
        EXPECT_EQ(encodeValue(original), c.bytes);

        Variant readBack;
        decodeValue(c.bytes, readBack);
        EXPECT_EQ(readBack.tag(), original.tag());
        // The value is encoded again instead of compared with equals(), which is false even for
        // exact copies of matrices, vectors and four-float values.
        EXPECT_EQ(encodeValue(readBack), c.bytes);
    }
}

TEST(StreamEncoders, QuaternionKeepsItsComponents) {
    Bytes bytes = encodedBytes([](aostream& out) { writeQuat(out, Quaternion{1, 2, 3, 4}); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    // The first stored float must be x, which is 2. Reading it on its own catches a wrong order
    // that writeQuat and readQuat might share; seek(0) then rewinds for the full read.
    EXPECT_EQ(readFloat(in), 2.0f);
    in.seek(0);
    Quaternion q = readQuat(in);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 2.0f);
    EXPECT_EQ(q.y, 3.0f);
    EXPECT_EQ(q.z, 4.0f);
}

TEST(StreamEncoders, TransformIsItsMatrixRowByRowThenTranslationThenFlags) {
    Transform transform;
    // The matrix takes the values 1 to 9 and the translation goes on with 10 to 12, so the
    // expected floats are one plain run from 1 to 12.
    float next = 1;
    for (auto& row : transform.matrix.m)
        for (float& f : row) f = next++;
    transform.translation = Vector3{10, 11, 12};
    transform.flags = Transform::Rotated | Transform::Translated;

    Bytes expected;
    for (float f = 1; f <= 12; ++f) {
        Bytes one = floatBytes(f);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    // The flags follow as a four-byte integer: Rotated and Translated together are 0x11. With 12 *
    // 4 bytes of floats before them the whole is 52 bytes.
    expected.insert(expected.end(), {0x11, 0, 0, 0});
    Bytes bytes = encodedBytes([&](aostream& out) { out << transform; });
    ASSERT_EQ(bytes, expected);

    Transform readBack;
    aimstream in(bytes.data(), int32_t(bytes.size()));
    in >> readBack;
    EXPECT_EQ(in.tell(), 52);
    EXPECT_EQ(encodedBytes([&](aostream& out) { out << readBack; }), expected);

    // The floats end at byte 48, so 50 bytes cut the flags in half, and the error has to come from
    // the very last read.
    aimstream truncated(bytes.data(), 50);
    EXPECT_THROW(truncated >> readBack, Base::Errors::Simple);
}

TEST(StreamEncoders, TagsWithoutPayloadAreTheTagAloneAndLeaveTheTargetAsItWas) {
    Variant plainWord;
    // The word 99 doesn't appear in the encoding: a plain word is written as its tag 12 and
    // nothing more.
    plainWord.setPlainWord(12, 99);
    EXPECT_EQ(encodeValue(Variant()), Bytes{0});
    EXPECT_EQ(encodeValue(plainWord), Bytes{12});

    // readValue accepts these tags without an error and consumes the one byte. The 5 stored
    // beforehand shows that the target isn't even cleared, so a caller who reuses a Variant still
    // finds the old value in it.
    for (uint8_t tag : {0, 10, 17, 18, 200}) {
        SCOPED_TRACE(int(tag));
        Variant target;
        target.setInt(5);
        decodeValue(Bytes{tag}, target);
        EXPECT_EQ(target.tag(), Variant::Int);
        EXPECT_EQ(target.asInt(), 5);
    }
}

TEST(StreamEncoders, StringsCarryOneLengthByte) {
    EXPECT_EQ(encodedBytes([](aostream& out) { writeString(out, ""); }), Bytes{0});

    // 255 is the largest length one byte can hold. The different last character would expose a
    // string that comes back one short or shifted.
    std::string longest(255, 'x');
    longest[254] = 'y';
    Bytes bytes = encodedBytes([&](aostream& out) { writeString(out, longest); });
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(readString(in), longest);

    // A length of 256 doesn't fit in the byte. The position is still 0 afterwards, so the length
    // is checked before anything is written and a refused string leaves no partial output.
    aocstream counter;
    EXPECT_THROW(writeString(counter, std::string(256, 'x')), Base::Errors::Simple);
    EXPECT_EQ(counter.tell(), 0);
}

TEST(StreamEncoders, WideStringsCountCharactersOfTwoBytes) {
    // The leading 5 counts characters, while ten bytes follow. Each character has its low byte
    // first: U+0422 becomes 22 04.
    const Bytes taxi = {5, 0x22, 0x04, 0x30, 0x04, 0x3A, 0x04, 0x41, 0x04, 0x38, 0x04};
    EXPECT_EQ(encodedBytes([](aostream& out) { writeWideString(out, u"Такси"); }), taxi);

    // The lengths 0, 5 and 255 take 1, 11 and 511 bytes.
    const std::u16string cases[] = {u"", u"Такси", std::u16string(255, u'ё')};
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(text.size());
        Bytes bytes = encodedBytes([&](aostream& out) { writeWideString(out, text); });
        EXPECT_EQ(bytes.size(), 1 + 2 * text.size());
        aimstream in(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(readWideString(in), text);
        EXPECT_EQ(in.tell(), in.size());
    }

    aocstream counter;
    EXPECT_THROW(writeWideString(counter, std::u16string(256, u'x')), Base::Errors::Simple);
    EXPECT_EQ(counter.tell(), 0);
}

TEST(StreamEncoders, NamesAndClassReferences) {
    Bytes bytes = encodedBytes([](aostream& out) {
        writeString(out, "StreamTestClass");
        writeString(out, "");
        writeString(out, "NoSuchStreamClass");
        writeString(out, "someName");
    });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    // The reads follow the order of the writes, each starting where the last one stopped. Empty
    // text and an unregistered name both give nullptr without an error, so the caller can't tell
    // them apart.
    EXPECT_EQ(readClassRef(in), StreamTestClass::staticClassInfo());
    EXPECT_EQ(readClassRef(in), nullptr);
    EXPECT_EQ(readClassRef(in), nullptr);
    EXPECT_EQ(readName(in), Base::Name("someName"));
}

TEST(StreamEncoders, ValueVectors) {
    // The list starts with three values so that a count of 0 has something to remove; reading
    // replaces the list's contents and doesn't append to them.
    VariantList values(3);
    Bytes empty = {0, 0, 0, 0};
    aimstream emptyIn(empty.data(), 4);
    readValueVector(emptyIn, values);
    EXPECT_TRUE(values.empty());

    // A four-byte count of 2, then each value with its own tag: 2 with the int 7, and 3 with 1.0f.
    // That makes 4 + 5 + 5 = 14 bytes.
    Bytes two = {2, 0, 0, 0, 2, 7, 0, 0, 0, 3, 0, 0, 0x80, 0x3F};
    aimstream twoIn(two.data(), int32_t(two.size()));
    readValueVector(twoIn, values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].tag(), Variant::Int);
    EXPECT_EQ(values[0].asInt(), 7);
    EXPECT_EQ(values[1].tag(), Variant::Float);
    EXPECT_EQ(values[1].asFloat(), 1.0f);
    EXPECT_EQ(encodedBytes([&](aostream& out) { writeValueVector(out, values); }), two);
}

TEST(StreamEncoders, CountingPassEndsWhereTheMemoryPassEnds) {
    Variant text;
    text.setString(std::string("counted"));
    VariantList values(2, text);
    auto writeAll = [&](aostream& out) {
        writeInt32(out, 1);
        writeString(out, "abc");
        writeMatrix4(out, Matrix4{});
        writeValueVector(out, values);
    };
    aocstream counter;
    writeAll(counter);
    // The buffer has exactly the counted size, so if the counting pass came out too low, the
    // memory pass would run into the end and throw.
    std::vector<uint8_t> buffer(size_t(counter.tell()));
    aomstream memory(buffer.data(), int32_t(buffer.size()));
    writeAll(memory);
    EXPECT_EQ(memory.tell(), counter.tell());
    // In order: the int, "abc" with its length byte, an untagged matrix, the list's count, and two
    // strings of tag, length and seven characters. The sum is 94.
    EXPECT_EQ(counter.tell(), 4 + 4 + 64 + 4 + 2 * 9);
}

TEST(StreamEncoders, ShortInputIsAnErrorNamingWhatWasRead) {
    struct ShortCase {
        Bytes bytes;
        std::function<void(aistream&)> read;
        const char* named;
    };
    Variant value;
    VariantList values;
    // In most cases a length or tag promises more than follows, as 5 does before just two letters.
    // FF FF FF FF is -1 when taken as a signed count, and the error must speak of the list there
    // too.
    const ShortCase cases[] = {
        {{1, 2, 3}, [](aistream& in) { readInt32(in); }, "32-bit integer"},
        {{5, 'a', 'b'}, [](aistream& in) { readString(in); }, "a string"},
        {{}, [](aistream& in) { readString(in); }, "a string's length"},
        {{2, 0x22, 0x04, 0x30}, [](aistream& in) { readWideString(in); }, "a wide string"},
        {{7, 0, 0, 0x80, 0x3F}, [&](aistream& in) { readValue(in, value); }, "a matrix"},
        {{9, 0, 0, 0, 0}, [&](aistream& in) { readValue(in, value); }, "four-float value"},
        {{4, 3, 'a'}, [&](aistream& in) { readValue(in, value); }, "a string"},
        {{1, 0, 0, 0}, [&](aistream& in) { readValueVector(in, values); }, "tagged values"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, [&](aistream& in) { readValueVector(in, values); },
         "tagged values"},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.named);
        aimstream in(c.bytes.data(), int32_t(c.bytes.size()));
        try {
            c.read(in);
            // Without this line a reader that quietly accepts short input would pass, since the
            // message is checked in the catch block.
            ADD_FAILURE() << "no error";
        } catch (const Base::Errors::Simple& error) {
            EXPECT_NE(error.message().find(c.named), std::string::npos) << error.message();
        }
        // A failed read may move the position, but not beyond the input.
        EXPECT_LE(in.tell(), in.size());
    }
}

TEST(StreamEncoders, MemoryStreamsStayInsideTheirBuffers) {
    uint8_t buffer[6] = {};
    aomstream out(buffer, 6);
    writeInt32(out, 1);
    // Four of the six bytes are used, so the second integer doesn't fit. The position is 6 after
    // the error, not 4: a failed write isn't rolled back.
    EXPECT_THROW(writeInt32(out, 2), Base::Errors::Simple);
    EXPECT_EQ(out.tell(), 6);
    EXPECT_THROW(out.seek(7), Base::Errors::Simple);

    aimstream in(buffer, 6);
    EXPECT_THROW(in.seek(-1), Base::Errors::Simple);
    // The end itself is a valid position, unlike 7 above. A raw read there returns 0 instead of
    // throwing, so code that calls read() directly has to check the count it gets.
    in.seek(6);
    uint8_t byte;
    EXPECT_EQ(in.read(&byte, 1), 0);
}
