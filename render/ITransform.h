#pragma once

#include "core/base/Event.h"
#include "core/base/Extents.h"
#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/base/Transform.h"
#include "core/entity/Entity.h"
#include "core/res/ResourceTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Node {

struct SphereQuery;

// What a node is; the scene manager and the picks branch on it.
enum NodeKind : int32_t {
    KindTransform = 0,
    KindMesh = 1,
    KindSound = 2,
    KindLocator = 3,
    KindLight = 4,
    KindCamera = 5,
    KindParticle = 6,
};

// The node flag word; other bits are carried and saved unchanged.
enum NodeFlags : uint32_t {
    FlagDrawn = 1,      // cleared: the node and its subtree are hidden
    FlagPickable = 2,   // takes part in rayPick
    FlagQueryable = 4,  // takes part in querySphere
};

// The spaces a node's transform and bounds are asked in.
enum Space : int32_t {
    SpaceLocal = 0,
    SpaceWorld = 1,
    SpaceParent = 2,  // bounds only
};

// The interface of every scene node: an entity with a local and a world transform, a parent,
// children, a name and a tag, a flag word and an optional animation, that announces changes of
// its subtree to its listeners. Transforms and positions are asked in the spaces above; any other
// space answers identity or zero and changes nothing. Declared here, below the scene graph that
// implements it, because the scene manager and the shadows walk the registered trees through it.
class ITransform : public Entity, public Base::EventSource {
    BASE_OBJECT(ITransform)
public:
    virtual int32_t getKind() const = 0;
    virtual void invalidateWorld() = 0;
    // Recomputes the world transforms of the subtree from the parent's world transform.
    virtual void updateWorld(const ::Transform& parentWorld) = 0;
    virtual const Vector3& getPosition(int32_t space) = 0;
    virtual void setPosition(const Vector3& position, int32_t space) = 0;
    virtual const ::Transform& getTransform(int32_t space) = 0;
    virtual void setTransform(const ::Transform& transform, int32_t space) = 0;
    // Without children the bounds are empty (zero half-extents).
    virtual void getBounds(Extents& out, int32_t space, bool withChildren) = 0;
    // Names and tags hold at most 255 bytes; a longer one throws Base::Errors::Simple.
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
    virtual void setTag(const std::string& tag) = 0;
    virtual const std::string& getTag() const = 0;
    virtual std::string getAnimName() const = 0;
    virtual Base::RCRef<ResAnimR> getAnim() const = 0;

    virtual int32_t getChildCount() const = 0;
    // Null when the index is outside the children or the child's entity is not live.
    virtual Base::RCRef<ITransform> getChild(int32_t index) const = 0;
    virtual Base::RCRef<ITransform> getParent() const = 0;
    // Adds or removes the child's handle and announces it; neither touches the child's parent.
    virtual bool insertChild(const Base::RCRef<ITransform>& child) = 0;
    virtual bool eraseChild(const Base::RCRef<ITransform>& child) = 0;
    // Announces the change to this node's listeners, then to every ancestor's.
    virtual void fireLink(const Base::RCRef<ITransform>& parent,
                          const Base::RCRef<ITransform>& child) = 0;
    virtual void fireUnlink(const Base::RCRef<ITransform>& parent,
                            const Base::RCRef<ITransform>& child) = 0;
    // Moves the node under another parent (null: detaches it), keeping both sides consistent.
    virtual void setParent(const Base::RCRef<ITransform>& parent) = 0;
    // Pre-order searches of the subtree, this node numbered 1: the first node numbered above
    // lastPosition that matches, which then becomes lastPosition; null after the last.
    // maxDepth 1 looks at this node only, -1 at the whole subtree.
    virtual Base::RCRef<ITransform> findNext(int32_t& lastPosition, int32_t maxDepth) = 0;
    virtual Base::RCRef<ITransform> findNextByTag(int32_t& lastPosition, std::string_view tag,
                                                  int32_t maxDepth) = 0;
    virtual Base::RCRef<ITransform> findNextByName(int32_t& lastPosition, std::string_view name,
                                                   int32_t maxDepth) = 0;

    // Reads a scene record into this node and a new subtree; a bad record throws
    // Base::Errors::Simple naming the node's path and type.
    virtual void loadScene(aistream& in, int32_t mode, const Base::Name& lightName) = 0;
    // The nearest mesh hit along the segment as a fraction of it; 2.0 for none.
    virtual float rayPick(const Vector3& from, const Vector3& to) = 0;
    virtual bool querySphere(SphereQuery& query) = 0;
    // The node the last pick or query found.
    virtual Base::RCRef<ITransform> getPicked() const = 0;
    // flags := (flags & ~mask) | bits, on the whole subtree when recursive.
    virtual void setFlags(uint32_t bits, uint32_t mask, bool recursive) = 0;
    virtual uint32_t getFlags() const = 0;
};

}  // namespace Node
