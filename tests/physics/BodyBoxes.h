#pragma once

#include "core/base/Event.h"
#include "core/base/Matrix3.h"
#include "core/base/Quaternion.h"
#include "core/base/RCObject.h"
#include "core/base/Transform.h"
#include "physics/GeomBox.h"
#include "physics/PhysBody.h"
#include "physics/PhysEvents.h"
#include "physics/PhysWorld.h"

#include <memory>
#include <vector>

// Boxes in a physics world, as the game's physical objects make them: a body, and a box shape in
// the collision scene that follows the body after every step.
class BodyBoxes : public Base::RCObject {
public:
    struct Box {
        PhysBody body;
        Base::RCRef<GeomBox> shape;

        void follow() {
            Pose pose = body.getPose();
            Transform frame;
            frame.matrix = pose.rotation.toMatrix();
            frame.translation = pose.position;
            frame.flags = Transform::Rotated | Transform::Translated;
            shape->setTransform(frame);
        }
    };

    explicit BodyBoxes(const Base::RCRef<PhysWorld>& world) : world_(world) {
        world_->addListener(EventPhysStepEnd::staticClassInfo(), handler());
    }

    // Call before the world goes: the bodies leave it, and the world lets go of the listener.
    void clear() {
        world_->removeListener(EventPhysStepEnd::staticClassInfo(), handler());
        for (auto& box : boxes) world_->scene()->removeShape(box->shape);
        boxes.clear();
    }

    // A solid box of the given mass; a mass of 0 makes a static box without a body.
    Box& add(const Vector3& halfExtents, const Vector3& position, float mass,
             const Matrix3& rotation = Matrix3::identity) {
        auto box = std::make_unique<Box>();
        box->shape = new GeomBox;
        box->shape->extents.halfExtents = halfExtents;
        if (mass > 0) {
            box->body.create(world_);
            const Vector3& h = halfExtents;
            box->body.setMass(mass, mass / 3 * (h.y * h.y + h.z * h.z),
                              mass / 3 * (h.x * h.x + h.z * h.z), mass / 3 * (h.x * h.x + h.y * h.y),
                              0, 0, 0);
            dBodySetPosition(box->body.body, position.x, position.y, position.z);
            Quaternion q = matrixToQuat(rotation);
            const dQuaternion turn = {q.w, q.x, q.y, q.z};
            dBodySetQuaternion(box->body.body, turn);
            box->shape->body = &box->body;
            box->follow();
        } else {
            Transform frame;
            frame.matrix = rotation;
            frame.translation = position;
            frame.flags = Transform::Rotated | Transform::Translated;
            box->shape->setTransform(frame);
        }
        world_->scene()->addShape(box->shape);
        boxes.push_back(std::move(box));
        return *boxes.back();
    }

    void onStepEnd(Base::RCRef<Base::Event>&) {
        for (auto& box : boxes)
            if (box->body.body) box->follow();
    }

    std::vector<std::unique_ptr<Box>> boxes;

private:
    Base::EventHandler handler() { return Base::EventHandler::of<&BodyBoxes::onStepEnd>(this); }

    Base::RCRef<PhysWorld> world_;
};
