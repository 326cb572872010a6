#pragma once

#include "core/base/Name.h"

#include <cstdint>

class Entity;

// What the running application offers the engine below it: its named channels and its clock.
// The application installs itself while it lives; without one there is no host.
class EntityHost {
public:
    static EntityHost* instance() { return current_; }

    virtual void joinChannel(const Base::Name& channel, Entity& listener, int32_t priority) = 0;
    virtual void leaveChannel(const Base::Name& channel, Entity& listener) = 0;
    // The frame step as the simulation sees it.
    virtual float getDeltaTime() const = 0;
    // Read by the loader thread too (animated images).
    virtual float gameClock() const = 0;

protected:
    EntityHost() = default;
    ~EntityHost() = default;
    EntityHost(const EntityHost&) = delete;
    EntityHost& operator=(const EntityHost&) = delete;

    static void install(EntityHost* host) { current_ = host; }

private:
    static EntityHost* current_;
};

// The channels walked each frame: "execute" before the scene is drawn, "realize" after it.
const Base::Name& executeChannelName();
const Base::Name& realizeChannelName();

// Without a host (entities driven directly, tools without an application) joining and leaving do
// nothing and the times are 0.
void joinHostChannel(const Base::Name& channel, Entity& listener, int32_t priority = 0);
void leaveHostChannel(const Base::Name& channel, Entity& listener);
float hostDeltaTime();
float hostGameClock();
