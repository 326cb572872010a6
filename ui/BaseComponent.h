#pragma once

#include "ui/Subscribers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GUI {

class GUIDrawer;

// A rectangle of the screen in window pixels with its children; the root class of every widget
// and, used as it is, a container. A component owns its children: deleting it deletes them.
class BaseComponent {
public:
    struct MouseOver {
        BaseComponent* component;
        bool entered;
    };
    struct Point {
        float x, y;
    };

    BaseComponent() = default;
    BaseComponent(const BaseComponent&) = delete;
    BaseComponent& operator=(const BaseComponent&) = delete;

    virtual ~BaseComponent();
    virtual void update(float dt);
    virtual void dump(int depth);
    virtual bool onMouseDown() { return false; }
    virtual bool onMouseUp() { return false; }
    virtual bool onClick() { return false; }
    virtual bool onKey(int) { return false; }
    virtual bool onActivate() { return false; }
    virtual bool onDeactivate() { return false; }
    virtual bool onResize() { return false; }
    virtual bool onMouseEnter();
    virtual bool onMouseLeave();
    virtual void draw(GUIDrawer*) {}
    virtual void rebuild() {}

    void setName(const char* name) { name_ = name; }
    const std::string& name() const { return name_; }

    // Appends the child, taking it from its old parent. False (nothing done) for the component
    // itself or one of its ancestors: the tree would become a loop.
    bool addChild(BaseComponent* child);
    // False when the child is not in the list.
    bool removeChild(BaseComponent* child);
    // The first direct child of exactly that name; null when none.
    BaseComponent* findChild(const char* name) const;
    // The first child that is active while this component is active.
    BaseComponent* findActiveChild() const;
    BaseComponent* parent() const { return parent_; }
    const std::vector<BaseComponent*>& children() const { return children_; }
    // Whether the component is this one or lies below it.
    bool contains(const BaseComponent* component) const;

    Point getAbsolutePosition() const;
    float getAbsoluteScale() const;
    BaseComponent* hitTest(Point point);
    void drawTree(GUIDrawer* drawer);
    void setActive(bool on);
    void bringToFront();

    void setPosition(float x, float y);
    Point position() const { return {x_, y_}; }
    // A changed size invalidates the geometry and calls onResize; an equal one does nothing.
    void setSize(float width, float height);
    float width() const { return width_; }
    float height() const { return height_; }
    void setScale(float scale);
    float scale() const { return scale_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    bool isActive() const { return active_; }
    void setBringToFrontOnActivate(bool on) { bringToFront_ = on; }
    bool bringsToFrontOnActivate() const { return bringToFront_; }
    void setTag(int32_t tag) { tag_ = tag; }
    int32_t tag() const { return tag_; }
    bool isGeometryValid() const { return geometryValid_; }
    void invalidate() { geometryValid_ = false; }

    SubscriberContainer<bool, const MouseOver&> mouseOverSubscribers;

protected:
    // The line dump writes for this component, without its indentation.
    std::string dumpLine() const;

private:
    std::string name_;
    float x_ = 0, y_ = 0;
    float width_ = 100, height_ = 100;
    float scale_ = 1;
    BaseComponent* parent_ = nullptr;
    std::vector<BaseComponent*> children_;
    bool geometryValid_ = false;
    bool active_ = false;
    bool visible_ = true;
    bool bringToFront_ = true;
    int32_t tag_ = 0;
};

}  // namespace GUI
