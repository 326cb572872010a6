#pragma once

#include "formats/PackWriter.h"
#include "scene/ParticleSystem.h"

namespace Formats {

// The particle file of a system: its limits, attribute curves, emitters and fields, each entry
// under its class's registered name. Throws Base::Errors::Simple for a name over 255 bytes or an
// emitter or field of a class the file cannot hold.
Bytes encodeParticleSystem(const ParticleSystem& system);

void writeParticleCurve(aostream& out, const ParticleCurve& curve);

}  // namespace Formats
