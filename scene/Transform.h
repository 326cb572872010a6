#pragma once

#include "core/base/Event.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"

#include <cstdint>
#include <string>
#include <vector>

class IAnim;

namespace Node {

// The one implementation of the node interface: the transforms and their world cache, the
// child set, the link events, the searches, the animation pull, scene records and node state.
// A plain Transform groups or animates a subtree; every other node class derives from it and
// changes only what its kind does differently, so each node is its own owner.
class Transform : public ITransform {
    BASE_OBJECT(Transform)
public:
    Transform() = default;
    ~Transform() override;

    Base::RCRef<Base::Object> clone() const override { return new Transform(*this); }

    // Entity steps. execute pulls the animated object's transform, then steps the children.
    void execute() override;
    void realize() override;
    void destroy() override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    // Plain transforms read "dyn", "light", "scene" and "remap"; other kinds read nothing.
    void init(aistream& in, const Base::Name& parameter, int32_t mode) override;
    // Starts the children whose fresh state is still pending.
    void update(int32_t state) override;
    void enable() override {}
    void disable() override {}
    void writeState(aostream& out) override;
    void readState(aistream& in) override;

    int32_t getKind() const override { return kind_; }
    void invalidateWorld() override;
    void updateWorld(const ::Transform& parentWorld) override;
    const Vector3& getPosition(int32_t space) override;
    void setPosition(const Vector3& position, int32_t space) override;
    const ::Transform& getTransform(int32_t space) override;
    void setTransform(const ::Transform& transform, int32_t space) override;
    void getBounds(Extents& out, int32_t space, bool withChildren) override;
    void setName(const std::string& name) override;
    const std::string& getName() const override { return name_; }
    void setTag(const std::string& tag) override;
    const std::string& getTag() const override { return tag_; }
    std::string getAnimName() const override { return animName_; }
    Base::RCRef<ResAnimR> getAnim() const override { return anim_; }

    int32_t getChildCount() const override { return int32_t(children_.size()); }
    Base::RCRef<ITransform> getChild(int32_t index) const override;
    Base::RCRef<ITransform> getParent() const override { return parent_; }
    bool insertChild(const Base::RCRef<ITransform>& child) override;
    bool eraseChild(const Base::RCRef<ITransform>& child) override;
    void fireLink(const Base::RCRef<ITransform>& parent,
                  const Base::RCRef<ITransform>& child) override;
    void fireUnlink(const Base::RCRef<ITransform>& parent,
                    const Base::RCRef<ITransform>& child) override;
    void setParent(const Base::RCRef<ITransform>& parent) override;
    Base::RCRef<ITransform> findNext(int32_t& lastPosition, int32_t maxDepth) override;
    Base::RCRef<ITransform> findNextByTag(int32_t& lastPosition, std::string_view tag,
                                          int32_t maxDepth) override;
    Base::RCRef<ITransform> findNextByName(int32_t& lastPosition, std::string_view name,
                                           int32_t maxDepth) override;

    void loadScene(aistream& in, int32_t mode, const Base::Name& lightName) override;
    float rayPick(const Vector3& from, const Vector3& to) override;
    bool querySphere(SphereQuery& query) override;
    Base::RCRef<ITransform> getPicked() const override;
    void setFlags(uint32_t bits, uint32_t mask, bool recursive) override;
    uint32_t getFlags() const override { return flags_; }

    bool addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) override;
    bool removeListener(const Base::ClassInfo* eventClass,
                        const Base::EventHandler& handler) override;

    // False while the animated "visibility" channel hides the node.
    bool isVisible() const { return visible_; }
    const std::string& getAnimObject() const { return animObject_; }
    // Lists the entity data give the code that owns the node; the nodes do not read them.
    const std::vector<std::vector<std::string>>& getRemap() const { return remap_; }

protected:
    explicit Transform(NodeKind kind) : kind_(kind) {}

    // A derived kind's own fields, which follow the transform's part of a scene record.
    virtual void readScenePayload(aistream&, const Base::Name& /*lightName*/) {}

    // The animation that drives the node (its own or its nearest ancestor's) and the index of the
    // node's object in it; a null animation when the node is not animated.
    struct AnimatedObject {
        IAnim* animation = nullptr;
        int32_t index = -1;
    };
    AnimatedObject animatedObject() const;

    // The local transform, written and read in node-state form.
    void writeLocal(aostream& out) const;
    void readLocal(aistream& in);

    // The node's own geometry is what the last pick found.
    void pickSelf() { picked_ = handle(); }

    uint32_t flags_ = 0;
    bool visible_ = true;

private:
    // The pre-order walk behind the three searches; the numbering belongs to one call.
    template <class Matches>
    Base::RCRef<ITransform> search(int32_t& lastPosition, int32_t maxDepth, Matches matches);
    // One step of the animation; false when the node is hidden this frame.
    bool pullAnimation();
    void bindAnim();
    void readRemap(aistream& in);
    // Drops every child; the children still live elsewhere no longer point here.
    void dropChildren();
    // Puts the children's handles in place, without events.
    void adoptChildren(std::vector<Base::RCRef<HEntity>> handles);
    size_t findChild(const HEntity* handle) const;
    void fire(Base::EventSender* sender, const Base::RCRef<ITransform>& parent,
              const Base::RCRef<ITransform>& child);
    const ::Transform& parentWorld() const;

    Base::RCRef<HEntity> picked_;  // the handle, so that a picked node that went is never read
    ITransform* parent_ = nullptr;  // not counted: a parent keeps its children alive, not back
    std::vector<Base::RCRef<HEntity>> children_;  // in the order they were added
    bool worldValid_ = false;
    ::Transform local_;
    ::Transform world_;
    NodeKind kind_ = KindTransform;
    std::string tag_;
    std::string name_;
    std::string animName_;
    Base::RCRef<Base::EventRegistry> eventRegistry_;
    Base::RCRef<Base::EventSender> linkSender_;
    Base::RCRef<Base::EventSender> unlinkSender_;
    Base::RCRef<ResAnimR> anim_;
    std::string animObject_;
    std::vector<std::vector<std::string>> remap_;
};

// The node of a live child handle; null when the entity is not live or not a node.
ITransform* nodeOf(const HEntity* handle);

}  // namespace Node
