#include "render/ShadowMapKey.h"
#include "scene/Particle.h"

#include <algorithm>
#include <span>

namespace Node {

// The quads cast into a shadow map come from the live particles in their drawing order.
void Particle::addCasterState(const ShadowCaster&, ShadowMapKey& key) {
    key.add(techCast_.get());
    key.add(atlas_);
    IParticleSystem* simulation = system();
    key.add(simulation);
    if (!simulation) return;
    const auto count = size_t(std::max(simulation->getParticleCount(), 0));
    key.add(std::span<const ::Particle>(simulation->getParticles(), count));
    key.add(std::span<const int32_t>(simulation->getOrder(), count));
}

}  // namespace Node
