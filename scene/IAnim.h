#pragma once

#include "core/base/Event.h"
#include "core/base/Matrix4.h"
#include "core/base/Transform.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An animation: animated objects addressed by index and name, each with a local transform and
// named channels, and clips that players play on subtrees of the objects. Whoever drives it calls,
// each frame, advance, evaluate, its own transform edits, then updateMatrices; scene nodes pull
// their object's transform and "visibility" from it.
class IAnim : public Base::EventSource {
public:
    struct TimeEvent {
        float time = 0;
        std::string name;
        Base::VariantList values;
    };

    struct Clip {
        float start = 0;
        float end = 0;
        std::map<std::string, float> attributes;  // kept for the data; nothing reads them
        std::vector<TimeEvent> events;            // in file order
    };

    // Plays one clip on one subtree of the objects, at a weight.
    class IPlayer {
    public:
        virtual ~IPlayer() = default;
        virtual int32_t getUserValue() const = 0;
        virtual void setUserValue(int32_t value) = 0;
        virtual float getNormalizedTime() const = 0;
        virtual void setNormalizedTime(float u) = 0;
        // Wrapped into the clip's range.
        virtual void setTime(float time) = 0;
        virtual float getWeight() const = 0;
        virtual void setWeight(float weight) = 0;
        // Fires the time events crossed, of every lap.
        virtual void advance(float dt) = 0;
        virtual const std::string& getObjectName() const = 0;
        virtual const std::string& getClipName() const = 0;
        // Binds the object's subtree; an unknown name binds nothing.
        virtual void bind(const std::string& objectName) = 0;
        virtual void unbind(const std::string& objectName) = 0;
    };

    // Sent through the animation's listeners, with its resource as the source, when a player
    // crosses a time event.
    class EventTime : public Base::Event {
        BASE_OBJECT(EventTime)
    public:
        Base::RCRef<Base::Object> clone() const override { return new EventTime(*this); }

        std::string clipName;
        std::string objectName;
        float time = 0;
        std::string name;
        Base::VariantList values;
    };

    using Players = std::vector<std::shared_ptr<IPlayer>>;

    ~IAnim() override = default;

    // A new player of the clip at that normalized time, unbound; null for an unknown clip.
    virtual std::shared_ptr<IPlayer> createPlayer(const std::string& clip,
                                                  float normalizedStart) = 0;
    virtual void getPlayers(Players& out) = 0;
    // The players of that clip bound to the object.
    virtual void findPlayers(const std::string& clip, const std::string& objectName,
                             Players& out) = 0;
    // found false, and an empty clip, for an unknown name.
    virtual const Clip& getClip(const std::string& name, bool& found) const = 0;
    virtual void advance(float dt) = 0;
    // Blends every object's channels and composes its local transform.
    virtual void evaluate() = 0;
    // The object's current local transform; identity until the first evaluate.
    virtual Transform getObjectTransform(int32_t index) = 0;
    virtual void setObjectTransform(int32_t index, const Transform& transform) = 0;
    // Skeleton-space matrices from the local transforms.
    virtual void updateMatrices() = 0;
    // The matrices turned into skinning matrices, once per update.
    virtual const std::vector<Matrix4>& getSkinMatrices() = 0;
    // Only this clip plays, on the whole tree.
    virtual void play(const std::string& clip) = 0;
    // The first object of that name, -1 for none.
    virtual int32_t findObject(const std::string& name) = 0;
    virtual int32_t getObjectCount() const = 0;
    virtual int32_t getObjectParent(int32_t index) const = 0;
    virtual std::string getObjectName(int32_t index) const = 0;
    // False, with value untouched, when the object has no channel of that name.
    virtual bool getChannelValue(int32_t index, const std::string& channel, float& value) = 0;
};
