/*
 * Looks the channel up anew at each join and leave, so no pointer to it is kept past the
 * application; only its name is stored.
 */
#include "game/ExecuteChannel.h"

#include "app/Application.h"

namespace {

EntityChannel* executeChannel() {
    static const Base::Name name("execute");
    Application* application = Application::instance();
    return application ? &application->getChannel(name) : nullptr;
}

}  // namespace

void joinExecute(Entity& entity) {
    if (EntityChannel* channel = executeChannel()) channel->add(&entity, 0);
}

void leaveExecute(Entity& entity) {
    if (EntityChannel* channel = executeChannel()) channel->remove(&entity);
}
