/*
 * Drives a car's engine, skid and hit sounds from the state of its model. The engine has an idle
 * and a drive group of cues, one per gear, and the shared engineSoundMode tells which group plays.
 * The timed update switches groups with the throttle, while the clutch and gear handlers change
 * the cue inside both groups. Skid cues follow each wheel's slipping and hit cues take turns.
 */
#include "car/Car.h"
#include "car/CarSharedState.h"
#include "car/CarWheelContact.h"
#include "app/Application.h"

#include <algorithm>
#include <cmath>

namespace {

// A pitch of 1 is the recordings' 2500 rpm.
constexpr float pitchPerRpm = 0.0004f;

// An index outside the list gives null, which callers take as no sound for that gear.
Sound::SoundCue* cueAt(const std::vector<std::unique_ptr<Sound::SoundCue>>& cues, int32_t index) {
    return index >= 0 && index < int32_t(cues.size()) ? cues[size_t(index)].get() : nullptr;
}

}  // namespace

float Car::engineRpm() const {
    return model->driveLine.filteredEngineSpeed * 9.549296f;
}

Vector3 Car::soundPosition() const {
    const Base::RCRef<Node::ITransform> node = root();
    return node ? node->getTransform(Node::SpaceWorld).translation : Vector3{};
}

void Car::updateEngineSound() {
    Application* application = Application::instance();
    if (!application) return;
    updateEngineSound(application->getDeltaTime(),
                      application->inputMap().getAxis("carThrottle") > 0);
}

void Car::updateEngineSound(float dt, bool pressed) {
    engineSoundClock += dt;
    if (engineSoundClock - lastEngineSoundTime < 0.05f) return;
    Sound::SoundCue* idle = cueAt(idleCues, currentIdleCue);
    Sound::SoundCue* drive = cueAt(driveCues, currentDriveCue);
    int32_t& mode = CarSharedState::instance().engineSoundMode;
    // Play and pause are called only when the mode changes, so a cue is not started again while
    // the throttle stays as it is.
    if (mode == -1 || (mode == 1 && !pressed)) {
        if (idle) idle->play();
        if (drive) drive->pause();
    }
    if (mode == 0 && pressed) {
        if (drive) drive->play();
        if (idle) idle->pause();
    }
    lastEngineSoundTime = engineSoundClock;
    mode = pressed ? 1 : 0;
    // The floor keeps a slow engine audible as idling: below 1200 rpm the pitch stays at 0.48.
    const float pitch = std::max(engineRpm(), 1200.0f) * pitchPerRpm;
    for (Sound::SoundCue* cue : {idle, drive}) {
        if (!cue) continue;
        cue->setPosition(soundPosition());
        cue->setPitch(pitch);
    }
}

void Car::onClutchOpened() {
    for (Sound::SoundCue* cue : {cueAt(idleCues, currentIdleCue), cueAt(driveCues, currentDriveCue)})
        if (cue) cue->pause();
    // Cue 1 is the one onGearEngaged picks for gear 0. Both groups move to it, so a later throttle
    // change stays on the same gear.
    currentIdleCue = currentDriveCue = 1;
    const float pitch = std::max(engineRpm(), 500.0f) * pitchPerRpm;
    const int32_t mode = CarSharedState::instance().engineSoundMode;
    const std::pair<Sound::SoundCue*, int32_t> groups[2] = {{cueAt(idleCues, 1), 0},
                                                             {cueAt(driveCues, 1), 1}};
    for (const auto& [cue, group] : groups) {
        if (!cue) continue;
        cue->setPosition(soundPosition());
        cue->setPitch(pitch);
        if (mode == group) cue->play();
    }
}

void Car::onGearEngaged() {
    // Reverse is gear -1 and takes cue 0; gear 3 takes cue 4.
    const int32_t index = model->driveLine.gearbox.gear + 1;
    const float pitch = std::max(engineRpm(), 1000.0f) * pitchPerRpm;
    const int32_t mode = CarSharedState::instance().engineSoundMode;
    const auto engage = [&](const std::vector<std::unique_ptr<Sound::SoundCue>>& cues,
                            int32_t& current, int32_t group) {
        // The old cue must be paused before current changes, because afterwards nothing here would
        // reach it to stop it.
        if (Sound::SoundCue* old = cueAt(cues, current)) old->pause();
        // A gear without a recording keeps the cue it has.
        if (index >= 0 && index < int32_t(cues.size())) current = index;
        Sound::SoundCue* cue = cueAt(cues, current);
        if (!cue) return;
        cue->setPosition(soundPosition());
        cue->setPitch(pitch);
        if (mode == group) cue->play();
    };
    engage(idleCues, currentIdleCue, 0);
    engage(driveCues, currentDriveCue, 1);
}

void Car::updateSkidCues(const std::array<bool, 4>& wasSlipping) {
    for (size_t i = 0; i < wheels.size(); ++i) {
        Sound::SoundCue* cue = wheels[i].skidCue.get();
        if (!cue) continue;
        const CarWheelContact& contact = wheels[i].wheel->contact;
        // A wheel off the ground leaves its cue at the last contact's place and volume.
        if (contact.inContact) {
            cue->setPosition(contact.point);
            cue->setVolume(skidLevel(contact));
        }
        if (!wasSlipping[i] && slip.slipping[i]) cue->play();
        if (wasSlipping[i] && !slip.slipping[i]) cue->pause();
    }
}

void Car::playHit(float impact) {
    // Written as a negated test so that a NaN impact is turned away too.
    if (!(impact > 5.0f) || hitCues.empty()) return;
    Sound::SoundCue& cue = *hitCues[size_t(nextHitCue)];
    cue.setPosition(soundPosition());
    cue.play();
    // Three cues play in the order 0, 1, 2, 0, so close hits need not cut each other off.
    nextHitCue = (nextHitCue + 1) % int32_t(hitCues.size());
}
