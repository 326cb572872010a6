// The tree side of the nodes: the child set, changing parents, the link events and their
// listeners, the searches, and the entity steps that reach the children.
#include "render/NodeEvents.h"
#include "scene/Transform.h"

namespace Node {

// Null for an index out of range, and also when the handle at that place holds no node, so callers
// have to check.
Base::RCRef<ITransform> Transform::getChild(int32_t index) const {
    if (index < 0 || size_t(index) >= children_.size()) return nullptr;
    return nodeOf(children_[size_t(index)].get());
}

// Returns the number of children when the handle is not found, which callers compare against.
size_t Transform::findChild(const HEntity* handle) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == handle) return i;
    return children_.size();
}

// Changes only the child set and leaves the child's parent pointer to setParent. A null child, one
// without a handle and one already present are refused without an event.
bool Transform::insertChild(const Base::RCRef<ITransform>& child) {
    HEntity* handle = child ? child->handle() : nullptr;
    if (!handle || findChild(handle) < children_.size()) return false;
    children_.emplace_back(handle);
    fireLink(this, child);
    return true;
}

bool Transform::eraseChild(const Base::RCRef<ITransform>& child) {
    HEntity* handle = child ? child->handle() : nullptr;
    size_t place = findChild(handle);
    if (!handle || place == children_.size()) return false;
    // Keeps the handle alive until the unlink event has been sent, since the set may have held its
    // last reference.
    Base::RCRef<HEntity> kept = std::move(children_[place]);
    children_.erase(children_.begin() + std::ptrdiff_t(place));
    fireUnlink(this, child);
    return true;
}

void Transform::setParent(const Base::RCRef<ITransform>& parent) {
    if (parent.get() == parent_) return;
    // The child set may hold the last reference to this node's handle.
    Base::RCRef<ITransform> self(this);
    // parent_ still names the old parent while its unlink handlers run, and already names the new
    // one when the link handlers run.
    if (parent_) parent_->eraseChild(self);
    // Only a node with a handle can be a child.
    parent_ = handle() ? parent.get() : nullptr;
    if (parent_) parent_->insertChild(self);
}

void Transform::fire(Base::EventSender* sender, const Base::RCRef<ITransform>& parent,
                     const Base::RCRef<ITransform>& child) {
    if (!sender || sender->handlerCount() == 0) return;
    // A handler that removes the last listener drops the sender; it lives until the send ends.
    Base::RCRef<Base::EventSender> firing(sender);
    // The cast is unchecked, so only senders whose event derives from EventNode may be passed in.
    auto& event = static_cast<EventNode&>(*firing->getEvent());
    event.parent = parent;
    event.child = child;
    firing->send(this);
}

// Reports the link to this node's listeners first, then to those of each ancestor, with the
// arguments unchanged. If C joins B and B is under A, both B and A report parent B and child C.
// The climb ends at a node without a parent, so the parent chain must not form a loop.
void Transform::fireLink(const Base::RCRef<ITransform>& parent,
                         const Base::RCRef<ITransform>& child) {
    fire(linkSender_.get(), parent, child);
    if (parent_) parent_->fireLink(parent, child);
}

void Transform::fireUnlink(const Base::RCRef<ITransform>& parent,
                           const Base::RCRef<ITransform>& child) {
    fire(unlinkSender_.get(), parent, child);
    if (parent_) parent_->fireUnlink(parent, child);
}

bool Transform::addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) {
    // The registry is made for the first listener, and the two senders are cached so that fire
    // needs no lookup. All three are set and cleared together, which is why removeListener may use
    // the senders after testing only the registry.
    if (!eventRegistry_) {
        eventRegistry_ = new Base::EventRegistry;
        linkSender_ = &eventRegistry_->getSender(EventNodeLink::staticClassInfo());
        unlinkSender_ = &eventRegistry_->getSender(EventNodeUnlink::staticClassInfo());
    }
    return eventRegistry_->addListener(eventClass, handler);
}

bool Transform::removeListener(const Base::ClassInfo* eventClass,
                               const Base::EventHandler& handler) {
    if (!eventRegistry_) return false;
    bool answer = eventRegistry_->removeListener(eventClass, handler);
    if (linkSender_->handlerCount() == 0 && unlinkSender_->handlerCount() == 0) {
        linkSender_.reset();
        unlinkSender_.reset();
        eventRegistry_.reset();
    }
    return answer;
}

template <class Matches>
Base::RCRef<ITransform> Transform::search(int32_t& lastPosition, int32_t maxDepth,
                                          Matches matches) {
    // Nodes are numbered from 1, each before its children, and those up to lastPosition are passed
    // over. With root 1, A 2, A's child 3 and B 4, a start at 2 resumes at A's child. The count
    // restarts on each call, so the tree and maxDepth must stay the same between calls. Without a
    // match, lastPosition keeps its value and the result is null.
    int32_t number = 0;
    auto visit = [&](auto& self, ITransform& node, int32_t depth) -> ITransform* {
        ++number;
        if (number > lastPosition && matches(node)) {
            lastPosition = number;
            return &node;
        }
        // This node has depth 1, so a maxDepth of 1 looks at it alone, 2 adds its children, and -1
        // sets no limit.
        if (maxDepth != -1 && depth >= maxDepth) return nullptr;
        for (int32_t i = 0; i < node.getChildCount(); ++i) {
            Base::RCRef<ITransform> child = node.getChild(i);
            if (!child) continue;
            if (ITransform* found = self(self, *child, depth + 1)) return found;
        }
        return nullptr;
    };
    return visit(visit, *this, 1);
}

Base::RCRef<ITransform> Transform::findNext(int32_t& lastPosition, int32_t maxDepth) {
    // Matching everything makes this a step-by-step walk; starting from position 0, the first
    // result is this node itself.
    return search(lastPosition, maxDepth, [](const ITransform&) { return true; });
}

Base::RCRef<ITransform> Transform::findNextByTag(int32_t& lastPosition, std::string_view tag,
                                                 int32_t maxDepth) {
    return search(lastPosition, maxDepth,
                  [tag](const ITransform& node) { return node.getTag() == tag; });
}

Base::RCRef<ITransform> Transform::findNextByName(int32_t& lastPosition, std::string_view name,
                                                  int32_t maxDepth) {
    return search(lastPosition, maxDepth,
                  [name](const ITransform& node) { return node.getName() == name; });
}

void Transform::realize() {
    // The size is read again at each step, so the index stays in bounds if a child's realize
    // changes the set.
    for (size_t i = 0; i < children_.size(); ++i)
        if (ITransform* child = nodeOf(children_[i].get())) child->realize();
}

void Transform::update(int32_t state) {
    if (state == Entity::Restored) return;
    // A handle may go while another starts, so the walk keeps its own references.
    const std::vector<Base::RCRef<HEntity>> children = children_;
    // A child is started only if it is wanted, its entity exists and a state is pending; the
    // others are passed over.
    for (const Base::RCRef<HEntity>& child : children)
        if (child->has(HEntity::wanted) && child->entity() && child->pendingState() != 0)
            child->applyPendingState();
}

// The senders go before the children, and no unlink event is fired for either the children or this
// node.
void Transform::destroy() {
    linkSender_.reset();
    unlinkSender_.reset();
    eventRegistry_.reset();
    picked_.reset();
    dropChildren();
    parent_ = nullptr;
}

void Transform::dropChildren() {
    // Moved to a local so that the set is already empty and the parent pointers are cleared before
    // the references are released on return.
    std::vector<Base::RCRef<HEntity>> children = std::move(children_);
    children_.clear();
    for (const Base::RCRef<HEntity>& child : children)
        if (auto* node = dynamic_cast<Transform*>(nodeOf(child.get()));
            node && node->parent_ == this)
            node->parent_ = nullptr;
}

// Replaces the whole child set without firing link or unlink events. Handles without a Transform
// node and repeated handles are dropped, so the set can end up shorter than the list.
void Transform::adoptChildren(std::vector<Base::RCRef<HEntity>> handles) {
    dropChildren();
    for (Base::RCRef<HEntity>& handle : handles) {
        auto* node = dynamic_cast<Transform*>(nodeOf(handle.get()));
        if (!node || findChild(handle.get()) < children_.size()) continue;
        node->parent_ = this;
        // The world transform depends on the parent, so one computed earlier no longer holds.
        node->invalidateWorld();
        children_.push_back(std::move(handle));
    }
}

}  // namespace Node
