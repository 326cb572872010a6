/*
 * Carries a scene root in an event; arguments and the script property both set it through
 * setSceneValue, and the add and remove events inherit all of this.
 */
#include "physics/LocationSceneEvents.h"

BASE_REGISTER_CLASS(EventLocScene, "EventLocScene", Base::Event)
BASE_REGISTER_CLASS(EventLocSceneAdd, "EventLocSceneAdd", EventLocScene)
BASE_REGISTER_CLASS(EventLocSceneRemove, "EventLocSceneRemove", EventLocScene)

void EventLocScene::bindScript(Base::ClassBinder<EventLocScene>& binder) {
    binder.property<&EventLocScene::setSceneValue, &EventLocScene::getSceneValue>("scene");
}

void EventLocScene::setArguments(const Base::VariantList& arguments) {
    // With no arguments the event keeps the scene it already has.
    if (!arguments.empty()) setSceneValue(arguments[0]);
}

void EventLocScene::setSceneValue(const Base::Variant& value) {
    scene = value.toObject();
}

void EventLocScene::getSceneValue(Base::Variant& result) const {
    result.clear();
    result.setObject(scene);
}
