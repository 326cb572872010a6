#pragma once

#include "scene/Transform.h"
#include "sound/SoundCue.h"

#include <memory>
#include <string>

namespace Node {

// A sound that plays at its node's world position while the node's entity runs.
class ISound : public Transform {
    BASE_OBJECT(ISound)
public:
    // The cue of the node's sound; null for a node without a sound name.
    virtual ::Sound::SoundCue* getSound() = 0;

protected:
    explicit ISound(NodeKind kind) : Transform(kind) {}
};

class Sound final : public ISound {
    BASE_OBJECT(Sound)
public:
    Sound() : ISound(KindSound) {}
    Sound(const Sound& other);

    Base::RCRef<Base::Object> clone() const override { return new Sound(*this); }

    // A sound node steps no children.
    void execute() override {}
    // Moves the sound to the node's world position.
    void realize() override;
    void destroy() override;
    void enable() override;
    void disable() override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    void writeState(aostream& out) override;
    void readState(aistream& in) override;
    float rayPick(const Vector3&, const Vector3&) override { return 2.0f; }
    bool querySphere(SphereQuery&) override { return false; }

    ::Sound::SoundCue* getSound() override { return sound_.get(); }
    const std::string& getSoundName() const { return soundName_; }

protected:
    void readScenePayload(aistream& in, const Base::Name& lightName) override;

private:
    void readSoundName(aistream& in);

    std::string soundName_;
    std::unique_ptr<::Sound::SoundCue> sound_;
};

}  // namespace Node
