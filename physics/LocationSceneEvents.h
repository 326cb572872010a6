#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Event.h"

// Sent through the event dispatcher when a location shows (EventLocSceneAdd) or hides
// (EventLocSceneRemove) its scene. The script property "scene" holds the location's scene root.
class EventLocScene : public Base::Event {
    BASE_OBJECT(EventLocScene)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventLocScene(*this); }
    // The first argument is the scene root.
    void setArguments(const Base::VariantList& arguments) override;

    static void bindScript(Base::ClassBinder<EventLocScene>& binder);

    Base::RCRef<Base::Object> scene;

private:
    void setSceneValue(const Base::Variant& value);
    void getSceneValue(Base::Variant& result) const;
};

class EventLocSceneAdd : public EventLocScene {
    BASE_OBJECT(EventLocSceneAdd)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventLocSceneAdd(*this); }
};

class EventLocSceneRemove : public EventLocScene {
    BASE_OBJECT(EventLocSceneRemove)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventLocSceneRemove(*this); }
};
