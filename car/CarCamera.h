#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Matrix4.h"
#include "core/base/Variant.h"
#include "core/entity/Entity.h"
#include "render/ITransform.h"

#include <array>
#include <cstdint>

class InputMap;
class IRender;

// The camera that follows the bound car's scene in one of four modes, or flies freely; it places
// the renderer's camera and the sound listener every frame.
class CarCamera : public Entity {
    BASE_OBJECT(CarCamera)
public:
    enum Mode : int32_t { ThirdPerson = 0, FirstPerson = 1, Free = 2, Follow = 3 };

    static void bindScript(Base::ClassBinder<CarCamera>& binder);

    Base::RCRef<Base::Object> clone() const override { return new CarCamera(*this); }
    void execute() override;
    void realize() override {}
    void create() override;
    void destroy() override { target = nullptr; }
    void load(aistream& in) override;
    void save(aostream& out) override;
    // "params": six floats, then the position.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void update(int32_t reason) override;
    void enable() override;
    void disable() override;

    // The placements of the modes; dt is the frame's step.
    void follow(Node::ITransform& car);
    void firstPerson();
    void thirdPerson(Node::ITransform& car, float dt);
    void freeFlight(float dt);
    // The renderer's camera and the sound listener placed by the mode, dt into the frame.
    void placeView(float dt);
    // The next mode when "cameraMode" is pressed, searching the car for its "staticCamera"s.
    void advanceMode();
    // The follow mode it is created in, the first-person search from the car's first camera.
    void startFollowing();

    // The rotation Rx(a) x Ry(b) of the free mode.
    static Matrix4 freeRotation(float a, float b);
    // The angles about x, y and z of a camera matrix: it is Rz(c) x Rx(a) x Ry(b).
    static std::array<float, 3> decompose(const Matrix4& matrix);

    Matrix4 matrix;
    Base::RCRef<Base::Object> target;
    int32_t staticCameraIndex = 0;
    Base::RCRef<Node::ITransform> staticCamera;
    int32_t mode = Follow;
    std::array<float, 6> params = {};
    float fov = 0;
    float savedParam = 0;
    Matrix4 offset;
    std::array<float, 3> angles = {};
    IRender* render = nullptr;
    InputMap* input = nullptr;
    bool active = true;
    // Set by "bind": the first follow frame starts behind the car, not on the side of the
    // world origin where the identity matrix puts the camera.
    bool freshlyBound = false;

private:
    // The scene root of the bound car while its handle is live.
    Base::RCRef<Node::ITransform> liveTarget() const;
    // Moves a placement's position row along its rows by the movement actions, each times scale.
    void move(Matrix4& placement, float scale) const;
    float axis(const char* action) const;

    void bind(Base::VariantList* arguments, Base::Variant* result);
    void getMode(Base::VariantList* arguments, Base::Variant* result);
};
