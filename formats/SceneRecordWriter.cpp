/*
 * Writes a scene node and its descendants depth first into a stream. A record has the common
 * fields, then the child count and the children, then the fields of the node's payload. An
 * exception part way leaves the bytes already written in the stream.
 */
#include "formats/SceneRecordWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

namespace Formats {

namespace {

// std::visit picks the overload for the payload held. A new payload type needs its own overload
// here, or the visit does not compile.
struct PayloadWriter {
    aostream& out;

    void operator()(std::monostate) const {}
    void operator()(const SceneLightDesc& light) const {
        writeInt32(out, light.type);
        for (float value : {light.colour.r, light.colour.g, light.colour.b, light.colour.a,
                            light.intensity})
            writeFloat(out, value);
        for (float value : light.attenuation) writeFloat(out, value);
        writeFloat(out, light.coneAngle);
        writeFloat(out, light.outerAngle);
    }
    void operator()(const SceneLocatorDesc& locator) const {
        writeInt32(out, int32_t(locator.parameters.size()));
        for (const auto& [key, value] : locator.parameters) {
            // The check comes before the key is written, but the count and earlier parameters have
            // already gone out.
            if (value.tag() == Base::Variant::Object)
                throw Base::Errors::Simple("A scene record cannot hold the entity reference \"" +
                                           key + "\"");
            writeString(out, key);
            writeValue(out, value);
        }
    }
    void operator()(const SceneCameraDesc& camera) const {
        for (float value : {camera.fov, camera.secondValue, camera.zNear, camera.zFar})
            writeFloat(out, value);
    }
    void operator()(const SceneSoundDesc& sound) const { writeString(out, sound.soundName); }
    void operator()(const SceneMeshDesc& mesh) const {
        writeString(out, mesh.geoName);
        writeString(out, mesh.geoName2);
    }
    void operator()(const SceneParticleDesc& particle) const {
        writeString(out, particle.systemName);
        writeString(out, particle.textureName);
        writeInt32(out, particle.atlasColumns);
        writeInt32(out, particle.atlasRows);
    }
};

}  // namespace

void writeSceneRecord(aostream& out, const SceneNodeDesc& node) {
    writeString(out, node.name);
    out << node.transform;
    writeString(out, node.tag);
    writeString(out, node.animName);
    writeString(out, node.animObject);
    writeUInt32(out, node.flags);
    writeInt32(out, int32_t(node.children.size()));
    for (const SceneNodeDesc& child : node.children) {
        // A record does not hold its own type, so the parent writes it ahead of the child.
        writeString(out, child.type);
        writeSceneRecord(out, child);
    }
    // Nothing written here marks the payload's kind; only the type name tells what follows. Being
    // last, a parent's payload comes after all its descendants.
    std::visit(PayloadWriter{out}, node.payload);
}

}  // namespace Formats
