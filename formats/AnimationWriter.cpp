/*
 * Encodes animation data into memory: objects with their curves, and named clips with attributes
 * and timed events. The object form stores each name once in a leading table and refers to it by
 * id, so it walks the objects twice, first to collect names and then to write. The clip form
 * writes its names in place and needs a single pass.
 */
#include "formats/AnimationWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"

#include <map>
#include <string>

namespace Formats {

Bytes encodeAnimationObjects(const std::vector<IJoint>& objects) {
    std::map<std::string, uint32_t> ids;
    // Points at the map's own keys, which stay put while a std::map grows.
    std::vector<const std::string*> names;
    auto idOf = [&](const std::string& name) {
        auto [entry, added] = ids.emplace(name, uint32_t(ids.size()));
        if (added) names.push_back(&entry->first);
        return entry->second;
    };
    // The table precedes the objects, so every name must be known first; the lookups with at below
    // then always succeed. An object "hip" with curves "x" and "y", then "knee" with "x", gives
    // ids 0, 1, 2 and 3.
    for (const IJoint& object : objects) {
        idOf(object.name);
        for (const Curve& curve : object.curves) idOf(curve.name);
    }

    Bytes bytes;
    BytesOut out(bytes);
    writeUInt32(out, uint32_t(names.size()));
    for (uint32_t id = 0; id < names.size(); ++id) {
        writeUInt32(out, uint32_t(names[id]->size()));
        writeBytes(out, names[id]->data(), int32_t(names[id]->size()), "a name");
        writeUInt32(out, id);
    }
    writeUInt32(out, uint32_t(objects.size()));
    for (const IJoint& object : objects) {
        writeUInt32(out, ids.at(object.name));
        out << object.reference;
        writeUInt32(out, uint32_t(object.curves.size()));
        for (const Curve& curve : object.curves) {
            writeUInt32(out, ids.at(curve.name));
            writeUInt32(out, uint32_t(curve.keys.size()));
            for (const AnimKey& key : curve.keys) {
                writeFloat(out, key.time);
                writeFloat(out, key.value);
            }
        }
        writeInt32(out, object.parent);
    }
    return bytes;
}

Bytes encodeAnimationClips(const Clips& clips) {
    Bytes bytes;
    BytesOut out(bytes);
    writeUInt32(out, uint32_t(clips.size()));
    for (const auto& [name, clip] : clips) {
        writeString(out, name);
        writeFloat(out, clip.start);
        writeFloat(out, clip.end);
        writeUInt32(out, uint32_t(clip.attributes.size()));
        for (const auto& [attribute, value] : clip.attributes) {
            writeString(out, attribute);
            writeFloat(out, value);
        }
        writeUInt32(out, uint32_t(clip.events.size()));
        for (const IAnim::TimeEvent& event : clip.events) {
            // Checked before the event's own fields are written; the throw drops the bytes
            // gathered so far, so no partial result is returned.
            for (const Base::Variant& value : event.values)
                if (value.tag() == Base::Variant::Object)
                    throw Base::Errors::Simple("The time event \"" + event.name +
                                               "\" of the clip \"" + name +
                                               "\" holds an object, which a file cannot carry");
            writeFloat(out, event.time);
            writeString(out, event.name);
            writeValueVector(out, event.values);
        }
    }
    return bytes;
}

}  // namespace Formats
