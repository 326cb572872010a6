/*
 * Forwards channel membership and clock queries to the installed host, so callers need not test
 * for one. The channel names are function-local statics, built on first use, so even code running
 * during static initialisation gets a finished name.
 */
#include "core/entity/EntityHost.h"

EntityHost* EntityHost::current_ = nullptr;

const Base::Name& executeChannelName() {
    static const Base::Name name("execute");
    return name;
}

const Base::Name& realizeChannelName() {
    static const Base::Name name("realize");
    return name;
}

void joinHostChannel(const Base::Name& channel, Entity& listener, int32_t priority) {
    if (EntityHost* host = EntityHost::instance()) host->joinChannel(channel, listener, priority);
}

void leaveHostChannel(const Base::Name& channel, Entity& listener) {
    if (EntityHost* host = EntityHost::instance()) host->leaveChannel(channel, listener);
}

float hostDeltaTime() {
    const EntityHost* host = EntityHost::instance();
    return host ? host->getDeltaTime() : 0;
}

float hostGameClock() {
    const EntityHost* host = EntityHost::instance();
    return host ? host->gameClock() : 0;
}
