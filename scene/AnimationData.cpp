/*
 * Reads an animation's two binary files into curves, objects and clips, and evaluates a curve at a
 * time. The object file opens with a table of names, which objects and curves then refer to by id.
 * Counts are checked against the stream before memory is taken for them, and key order and parent
 * order are checked here because playback relies on both.
 */
#include "scene/AnimationData.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <unordered_map>

// With keys 0, 10, 30 at times 0, 2, 6, t = 3 falls in segment 1 and gives 10 + 1 / 4 * 20 = 15. A
// curve without keys gives 0.
float Curve::evaluate(int32_t& segment, float t) const {
    const int32_t n = int32_t(keys.size());
    if (n == 0) return 0;
    if (n == 1 || t < keys[0].time) return keys[0].value;
    if (t > keys[size_t(n - 1)].time) return keys[size_t(n - 1)].value;
    int32_t i = segment;
    // The cached segment serves only if it exists and starts no later than t; after a jump back or
    // a loop, a binary search finds the place anew.
    if (i < 0 || i >= n - 1 || !(keys[size_t(i)].time <= t)) {
        auto first = std::lower_bound(keys.begin(), keys.end(), t,
                                      [](const AnimKey& key, float at) { return key.time < at; });
        i = int32_t(first - keys.begin());
        // Times before the first key have returned already, so t equals the first key's time here
        // and there is no segment to its left.
        if (i == 0) {
            segment = 0;
            return keys[0].value;
        }
        --i;
    } else {
        while (i < n - 1 && !(t < keys[size_t(i + 1)].time)) ++i;
        if (i == n - 1) i = n - 2;  // t is the last key's time
    }
    segment = i;
    const AnimKey& a = keys[size_t(i)];
    const AnimKey& b = keys[size_t(i + 1)];
    return a.value + (t - a.time) / (b.time - a.time) * (b.value - a.value);
}

namespace {

// Smallest size of one record, for the count checks: a key is two floats, a curve a name id and a
// key count, an object a name id, its reference transform, a curve count and a parent index. They
// must change along with the read order below.
constexpr int32_t keyBytes = 8;
constexpr int32_t curveBytes = 8;
constexpr int32_t objectBytes = 4 + 52 + 4 + 4;

using NameTable = std::unordered_map<uint32_t, std::string>;

NameTable readNames(aistream& in) {
    NameTable names;
    int32_t count = readInt32(in);
    checkCountFits(in, count, 8, "names");
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = readInt32(in);
        checkCountFits(in, length, 1, "name");
        std::string text(size_t(length), '\0');
        readBytes(in, text.data(), length, "name");
        // The id follows its text in the file; a repeated id keeps the later name.
        names[readUInt32(in)] = std::move(text);
    }
    return names;
}

// An id missing from the table gives an empty name instead of an error.
std::string nameOf(const NameTable& names, uint32_t id) {
    auto found = names.find(id);
    return found == names.end() ? std::string() : found->second;
}

Curve readCurve(aistream& in, const NameTable& names) {
    Curve curve;
    curve.name = nameOf(names, readUInt32(in));
    int32_t count = readInt32(in);
    checkCountFits(in, count, keyBytes, "keys");
    curve.keys.resize(size_t(count));
    for (AnimKey& key : curve.keys) {
        // The file stores the time first while AnimKey declares the value first, so the keys
        // cannot be read as one block.
        key.time = readFloat(in);
        key.value = readFloat(in);
    }
    // The segment search relies on the order.
    for (size_t k = 1; k < curve.keys.size(); ++k)
        if (!(curve.keys[k - 1].time <= curve.keys[k].time))
            throw Base::Errors::Simple("the keys of the curve \"" + curve.name +
                                       "\" are not in time order");
    return curve;
}

// Adds the file's name to errors from the nested reads, which know only the stream.
template <class Read>
auto readNamed(const std::string& file, Read read) {
    try {
        return read();
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple("The animation file \"" + file + "\" is corrupt: " +
                                   error.what());
    }
}

}  // namespace

JointDefinitions readAnimationObjects(aistream& in, const std::string& file) {
    return readNamed(file, [&] {
        NameTable names = readNames(in);
        int32_t count = readInt32(in);
        checkCountFits(in, count, objectBytes, "objects");
        JointDefinitions objects;
        objects.reserve(size_t(count));
        for (int32_t index = 0; index < count; ++index) {
            auto joint = std::make_shared<IJoint>();
            joint->name = nameOf(names, readUInt32(in));
            in >> joint->reference;
            int32_t curves = readInt32(in);
            checkCountFits(in, curves, curveBytes, "curves");
            joint->curves.reserve(size_t(curves));
            for (int32_t c = 0; c < curves; ++c) joint->curves.push_back(readCurve(in, names));
            joint->parent = readInt32(in);
            // Object 3 may have parent -1, 0, 1 or 2. This lets the hierarchy be built and its
            // matrices chained in one forward pass, and rules out cycles.
            if (joint->parent < -1 || joint->parent >= index)
                throw Base::Errors::Simple("the object \"" + joint->name +
                                           "\" has a parent index that does not come before it");
            objects.push_back(std::move(joint));
        }
        return objects;
    });
}

Clips readAnimationClips(aistream& in, const std::string& file) {
    return readNamed(file, [&] {
        Clips clips;
        int32_t count = readInt32(in);
        // A clip takes at least 17 bytes: 1 for its name, 8 for start and end, and 8 for the two
        // counts.
        checkCountFits(in, count, 1 + 4 + 4 + 4 + 4, "clips");
        for (int32_t i = 0; i < count; ++i) {
            std::string name = readString(in);
            IAnim::Clip clip;
            // The range is not checked here; Player treats an end at or before the start as an
            // empty clip.
            clip.start = readFloat(in);
            clip.end = readFloat(in);
            int32_t attributes = readInt32(in);
            checkCountFits(in, attributes, 1 + 4, "clip attributes");
            for (int32_t a = 0; a < attributes; ++a) {
                std::string key = readString(in);
                clip.attributes[key] = readFloat(in);
            }
            int32_t events = readInt32(in);
            checkCountFits(in, events, 4 + 1 + 4, "time events");
            clip.events.resize(size_t(events));
            // Events keep the file's order, which is the order they fire in within a step.
            for (IAnim::TimeEvent& event : clip.events) {
                event.time = readFloat(in);
                event.name = readString(in);
                readValueVector(in, event.values);
            }
            clips[name] = std::move(clip);  // a repeated name replaces the earlier clip
        }
        return clips;
    });
}
