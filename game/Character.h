#pragma once

#include "core/base/ClassInfo.h"
#include "game/AnimatedObject.h"
#include "game/Place.h"

#include <cstdint>
#include <optional>
#include <string>

class CharacterState;
class CharSoundSet;
class DeliveryPlacesMap;
struct PhraseSound;
struct Zone;
class Zones;

// What a pedestrian type's "res" holds after its model's scene type.
struct CharacterParameters {
    std::string soundSetName;
    float timeScale = 0;
    float fareRate = 0;
    int32_t minCarClass = 0;
    int32_t playerFilter = -1;
};

// Throws Base::Errors::Simple when the payload ends early.
CharacterParameters readCharacterParameters(aistream& in);

// A pedestrian of the level: stands about, may hail the player's car, rides to where its order
// leads, pays and gets out, or is knocked down or run over. Its behaviour is one of the shared
// states; it holds its own timers, order and fare.
class Character : public AnimatedObject {
    BASE_OBJECT(Character)
public:
    Character();
    ~Character() override;

    Base::RCRef<Base::Object> clone() const override { return new Character; }
    // One frame at full detail: the approach runs in steps of 0.01 s, the rest in one.
    void execute() override;
    // One frame of dt seconds.
    void advance(float dt);
    // "dyn" and "res" as the figure reads them; "res" goes on with the parameters.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // The first time: stands up and finds the places, the zones and its voice.
    void update(int32_t reason) override;
    // Back where it was placed, standing, its timer stopped.
    void resetToSpawn() override;
    // The placement's "currentZone".
    void takePlacement(const Node::ITransform& placement) override;
    // Finds the world again, now that start-up has made it all, and ties the pedestrian to its
    // zone when the zone map knows it; an unknown sound set is told here.
    void joinWorld() override;

    void setState(int32_t index);
    Order getOrder() const { return order; }
    // A new order for the pedestrian's zone; nothing, with the order unchanged, when none can
    // be drawn.
    std::optional<Order> generateOrder();
    // The phrase for the player's character and car, at the pedestrian's place.
    void playPhrase(const std::string& name);
    void updateState(float step);
    // Whether it lives in a zone orders can start from; says once when it does not.
    bool canHail();
    Vector3 position() const { return transform.translation; }
    // The time the pedestrian's order allows for the ride, in minutes and in seconds: the
    // seconds are the minutes times 60 to the bit.
    float allowedMinutes() const { return order.time * timeScale; }
    float allowedSeconds() const { return allowedMinutes() * 60; }

    CharSoundSet* soundSet = nullptr;
    PhraseSound* phrase = nullptr;
    std::string soundSetName;
    Zone* zone = nullptr;
    std::string zoneName;
    CharacterState* state = nullptr;
    bool frozen = false;
    float stateTimer = -1;
    float chatterDelay = 30;
    Order order;
    float timeScale = 0;
    float fareRate = 0;
    float fare = 0;
    float baseFare = 0;
    bool started = false;
    int32_t minCarClass = 0;
    int32_t playerFilter = -1;
    Base::RCRef<DeliveryPlacesMap> placesMap;
    Base::RCRef<Zones> zones;

private:
    void runStep(float seconds);
    // The seated passenger's place is the car's to keep.
    void followSeat();

    // The places, the zones and the voice, once their entities are there.
    void findWorld();

    bool toldNoZone_ = false;
};
