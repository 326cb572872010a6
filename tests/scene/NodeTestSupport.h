#pragma once

#include "core/base/Event.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "core/res/PackFolder.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceTestSupport.h"
#include "render/NodeEvents.h"
#include "scene/ANIMATION.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// A process entity manager without entity data, so that nodes are made as code spawns them:
// each by its class name, held by its handle, running.
class NodeTest : public testing::Test {
protected:
    NodeTest() { EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng)); }
    ~NodeTest() override {
        handles.clear();
        EntityMng::setInstance(nullptr);
    }

    template <class T = Node::Transform>
    Base::RCRef<T> make(const std::string& name, const char* className = "Transform") {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name(className), nullptr, 3);
        handles.push_back(handle);
        Base::RCRef<T> node = Base::dynamicRefCast<T>(handle->getEntity());
        EXPECT_TRUE(node) << className;
        if (node) node->setName(name);
        return node;
    }

    // name's child named childName.
    template <class T = Node::Transform>
    Base::RCRef<T> makeUnder(const Base::RCRef<Node::ITransform>& parent, const std::string& name,
                             const char* className = "Transform") {
        Base::RCRef<T> node = make<T>(name, className);
        node->setParent(parent);
        return node;
    }

    std::vector<Base::RCRef<HEntity>> handles;
};

// The name of a node, "-" for none.
inline std::string nameOf(const Base::RCRef<Node::ITransform>& node) {
    return node ? node->getName() : "-";
}

// Records every link and unlink event it hears as "<sender> <link|unlink> <parent> <child>".
class EventRecorder : public Base::RCObject {
public:
    void onEvent(Base::RCRef<Base::Event>& event) {
        auto& nodeEvent = static_cast<Node::EventNode&>(*event);
        auto* sender = dynamic_cast<Node::ITransform*>(nodeEvent.sender().get());
        const char* kind = dynamic_cast<Node::EventNodeLink*>(event.get()) ? "link" : "unlink";
        heard.push_back(nameOf(sender) + " " + kind + " " + nameOf(nodeEvent.parent) + " " +
                        nameOf(nodeEvent.child));
    }
    Base::EventHandler handler() { return Base::EventHandler::of<&EventRecorder::onEvent>(this); }
    // Listens to both kinds at the node.
    void listenTo(Node::ITransform& node) {
        node.addListener(Node::EventNodeLink::staticClassInfo(), handler());
        node.addListener(Node::EventNodeUnlink::staticClassInfo(), handler());
    }
    void stopListening(Node::ITransform& node) {
        node.removeListener(Node::EventNodeLink::staticClassInfo(), handler());
        node.removeListener(Node::EventNodeUnlink::staticClassInfo(), handler());
    }

    std::vector<std::string> heard;
};

// An animation whose objects the test sets up: names, transforms and channel values.
class FakeAnimation : public ANIMATION {
public:
    struct Object {
        std::string name;
        ::Transform transform;
        std::map<std::string, float> channels;
    };

    ::Transform getObjectTransform(int32_t index) override {
        return objects.at(size_t(index)).transform;
    }
    int32_t findObject(const std::string& name) override {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].name == name) return int32_t(i);
        return -1;
    }
    bool getChannelValue(int32_t index, const std::string& channel, float& value) override {
        const auto& channels = objects.at(size_t(index)).channels;
        auto found = channels.find(channel);
        if (found == channels.end()) return false;
        value = found->second;
        return true;
    }

    std::vector<Object> objects;
};

// Puts animations in the process's resource cache, as a pack of the level would: each user gets
// its own copy of the given animation.
class CachedAnimations {
public:
    explicit CachedAnimations(const std::map<std::string, FakeAnimation>& animations);

    // The copy a node holds.
    static FakeAnimation& of(Node::ITransform& node) {
        return static_cast<FakeAnimation&>(*node.getAnim()->animation);
    }

private:
    PackFolder folder_;
    ScopedLoaders loaders_;
    Base::RCRef<ResPack> pack_;
};

// The transform of a scale, an Euler rotation (radians, the zxy order) and a translation.
::Transform placement(const Vector3& scale, const Vector3& angles, const Vector3& translation);
