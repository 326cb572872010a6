/*
 * Encodes a particle system as bytes: limits, attribute curves, then the emitter list and the
 * field list. Each list entry is a class name, an object name and the fields of the concrete
 * class, found by dynamic_cast. No field is labelled, so the order of the writes is the format. An
 * object of a class that has no layout here ends the encoding with an exception, and no bytes are
 * returned.
 */
#include "formats/ParticleWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"

namespace Formats {

namespace {

// The common part comes first for emitters of every class; a DirectionalEmitter then appends its
// own values.
void writeEmitter(aostream& out, const IParticleEmitter& emitter) {
    const auto* base = dynamic_cast<const ParticleEmitter*>(&emitter);
    if (!base) throw Base::Errors::Simple("A particle file cannot hold this emitter");
    writeInt32(out, base->seed);
    for (float value : base->params) writeFloat(out, value);
    for (const ParticleCurve& curve : base->curves) writeParticleCurve(out, curve);
    if (const auto* directional = dynamic_cast<const DirectionalEmitter*>(base)) {
        writeVector3(out, directional->direction);
        writeFloat(out, directional->spread);
        writeFloat(out, directional->spreadVariation);
        writeParticleCurve(out, directional->spreadCurve);
        writeParticleCurve(out, directional->spreadVariationCurve);
    }
}

// Attenuation and range lead every field, followed by the block of the one class that matches.
// Unlike an emitter, a field that is only a plain ParticleField is refused, by the last branch.
void writeField(aostream& out, const IParticleField& field) {
    const auto* base = dynamic_cast<const ParticleField*>(&field);
    if (!base) throw Base::Errors::Simple("A particle file cannot hold this field");
    writeFloat(out, base->attenuation);
    writeFloat(out, base->range);
    if (const auto* air = dynamic_cast<const AirField*>(base)) {
        writeFloat(out, air->windSpeed);
        writeFloat(out, air->drag);
        writeVector3(out, air->windDirection);
    } else if (const auto* drag = dynamic_cast<const DragField*>(base)) {
        writeFloat(out, drag->drag);
        writeInt32(out, drag->useDirection);
        writeVector3(out, drag->direction);
    } else if (const auto* gravity = dynamic_cast<const GravityField*>(base)) {
        writeFloat(out, gravity->fluidDensity);
        writeFloat(out, gravity->strength);
        writeVector3(out, gravity->direction);
    } else if (const auto* newton = dynamic_cast<const NewtonField*>(base)) {
        writeFloat(out, newton->strength);
        writeFloat(out, newton->minDistance);
    } else if (const auto* radial = dynamic_cast<const RadialField*>(base)) {
        writeFloat(out, radial->strength);
    } else if (const auto* uniform = dynamic_cast<const UniformField*>(base)) {
        writeFloat(out, uniform->strength);
        writeVector3(out, uniform->direction);
    } else if (const auto* vortex = dynamic_cast<const VortexField*>(base)) {
        writeFloat(out, vortex->strength);
        writeVector3(out, vortex->axis);
    } else if (const auto* turbulence = dynamic_cast<const TurbulenceField*>(base)) {
        writeFloat(out, turbulence->frequency);
        writeFloat(out, turbulence->strength);
        // The grid size goes ahead of the vectors; the length of the table itself is not written.
        writeInt32(out, turbulence->gridSize);
        for (const Vector3& vector : turbulence->table) writeVector3(out, vector);
    } else {
        throw Base::Errors::Simple("A particle file cannot hold this field");
    }
}

// Writes one list, with the callback supplying the part that depends on the class. The class name
// precedes the object's data because it alone tells which layout follows.
template <class T, class Write>
void writeEntries(aostream& out, const std::vector<ParticleSystem::Entry<T>>& entries, Write write) {
    for (const auto& entry : entries) {
        writeString(out, entry.object->getClassInfo()->name().c_str());
        writeString(out, entry.name.c_str());
        write(out, *entry.object);
    }
    // No count is written, so a zero byte where the next class name would begin closes the list.
    // An empty list is this byte alone.
    writeByte(out, 0);
}

}  // namespace

// A curve of mode None is its mode and nothing more, four bytes. A curve with two keys takes 32:
// mode, period, repeat count and key count at four bytes each, then two pairs of floats.
void writeParticleCurve(aostream& out, const ParticleCurve& curve) {
    writeInt32(out, curve.mode);
    if (curve.mode == ParticleCurve::None) return;
    writeFloat(out, curve.period);
    writeInt32(out, curve.repeatCount);
    writeUInt32(out, uint32_t(curve.keys.size()));
    for (const ParticleCurve::Key& key : curve.keys) {
        writeFloat(out, key.time);
        writeFloat(out, key.value);
    }
}

Bytes encodeParticleSystem(const ParticleSystem& system) {
    Bytes bytes;
    BytesOut out(bytes);
    writeInt32(out, system.maxParticles);
    writeFloat(out, system.maxStep);
    for (const ParticleCurve& curve : system.attributeCurves) writeParticleCurve(out, curve);
    // Emitters must precede fields, as nothing but the order tells the two lists apart.
    writeEntries(out, system.emitters, writeEmitter);
    writeEntries(out, system.fields, writeField);
    return bytes;
}

}  // namespace Formats
