/*
 * Ties a sound cue to a scene node: a stored name decides whether a cue exists, enabling and
 * disabling the node play and stop it, and realize moves it. A nameless node has a null cue, so
 * each use tests for one.
 */
#include "scene/SoundNode.h"

#include "core/base/StreamEncoders.h"

BASE_REGISTER_CLASS(Node::ISound, "Node::ISound", Node::ITransform)
BASE_REGISTER_CLASS(Node::Sound, "Sound", Node::ISound)

namespace Node {

Sound::Sound(const Sound& other) : ISound(other), soundName_(other.soundName_) {
    // The cue has a single owner, so the copy builds its own from the name; a source without a cue
    // gives a copy without one.
    if (other.sound_) sound_ = std::make_unique<::Sound::SoundCue>(soundName_);
}

void Sound::readSoundName(aistream& in) {
    soundName_ = readString(in);
    sound_.reset();
    if (!soundName_.empty()) sound_ = std::make_unique<::Sound::SoundCue>(soundName_);
}

void Sound::readScenePayload(aistream& in, const Base::Name&) {
    readSoundName(in);
}

void Sound::realize() {
    if (sound_) sound_->setPosition(getTransform(SpaceWorld).translation);
}

void Sound::destroy() {
    Transform::destroy();
    sound_.reset();
}

void Sound::enable() {
    Transform::enable();
    if (sound_) sound_->play();
}

void Sound::disable() {
    Transform::disable();
    if (sound_) sound_->stop();
}

void Sound::load(aistream& in) {
    Transform::load(in);
    readSoundName(in);
}

void Sound::save(aostream& out) {
    Transform::save(out);
    writeString(out, soundName_.c_str());
}

void Sound::writeState(aostream& out) {
    Transform::writeState(out);
    writeString(out, soundName_.c_str());
}

void Sound::readState(aistream& in) {
    Transform::readState(in);
    readSoundName(in);
}

}  // namespace Node
