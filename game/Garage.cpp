/*
 * Runs the showroom: init spawns the showroom scene and one scene per car type, and show hands the
 * showroom and a single car to the scene manager. While shown, the object sits in the execute
 * channel, where a step advances the camera clip, starts a queued successor and places the render
 * camera. hide takes back what show registered, and each of the two returns at once when repeated.
 * currentCar indexes carScenes, carAnimations and variants alike, so the three lists must keep the
 * same order and length.
 */
#include "game/Garage.h"

#include "app/Application.h"
#include "car/CarCamera.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "game/EyeAdaptation.h"
#include "game/Game.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "scene/ANIMATION.h"
#include "scene/Camera.h"

#include <algorithm>
#include <numbers>

BASE_REGISTER_CLASS(Garage, "Garage", Entity)

namespace {

// The position is the car index: show passes Game's carIndex to selectCar, so with this list index
// 2 brings up garageSedan. Reordering the names changes which car is seen.
const char* const carSceneTypeNames[] = {"garageHatch",   "garageLimo",    "garageSedan",
                                         "garageCompact", "garageOffroad", "garageRoadster",
                                         "garageMicro"};

// The showroom casts and takes its own shadows; a car scene is also lit, dynamic and reflects
// its surroundings.
constexpr uint32_t showroomSceneFlags = 96;
constexpr uint32_t carSceneFlags = 1125;

// The camera clips that lead on to another when they raise a time event.
struct ClipSuccessor {
    const char* clip;
    const char* next;
};
const ClipSuccessor clipSuccessors[] = {{"intro", "around"}, {"showChar", "charSel"}};

// Null when the handle's entity is not a scene node, so callers test the result before using it.
Base::RCRef<Node::ITransform> nodeOf(const Base::RCRef<HEntity>& handle) {
    return Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(handle));
}

// The first animation carried by a node of the subtree, in pre-order; null when none is.
Base::RCRef<ResAnimR> firstAnimation(const Base::RCRef<HEntity>& scene) {
    const Base::RCRef<Node::ITransform> root = nodeOf(scene);
    if (!root) return nullptr;
    // Carries the place in the subtree from one findNext call to the next, so it has to live
    // outside the loop.
    int32_t position = 0;
    while (const Base::RCRef<Node::ITransform> node = root->findNext(position, -1))
        if (Base::RCRef<ResAnimR> animation = node->getAnim()) return animation;
    return nullptr;
}

// Changes FlagDrawn alone; the node's other flags are read first and passed back as they were.
void showNode(const Base::RCRef<Node::ITransform>& node, bool shown) {
    node->setFlags(shown ? node->getFlags() | Node::FlagDrawn : node->getFlags() & ~Node::FlagDrawn,
                   ~0u, true);
}

EntityChannel& executeChannel() {
    return Application::instance()->getChannel(Base::Name("execute"));
}

}  // namespace

Base::RCRef<Base::Object> Garage::clone() const {
    Base::RCRef<Garage> copy(new Garage(*this));
    // A copy is subscribed to nothing.
    copy->Base::EventListener::unsubscribe();
    return copy;
}

void Garage::init(aistream&, const Base::Name& parameter, int32_t) {
    static const Base::Name main("main");
    // Any other parameter is ignored. A second "main" spawns the showroom again but keeps the car
    // scenes, which are built when carScenes is empty.
    if (parameter != main) return;
    if (carSceneTypes.empty())
        carSceneTypes.assign(std::begin(carSceneTypeNames), std::end(carSceneTypeNames));
    garageScene = HEntity::spawnLike(Base::Name("garageScene"), this, 1);
    if (const Base::RCRef<Node::ITransform> showroom = nodeOf(garageScene))
        showroom->setTransform(::Transform::identity, Node::SpaceLocal);
    if (carScenes.empty()) {
        for (const std::string& type : carSceneTypes) {
            Base::RCRef<HEntity> scene = HEntity::spawnLike(Base::Name(type.c_str()), this, 1);
            carScenes.push_back(scene);
            std::vector<Base::RCRef<Node::ITransform>> figures(variantCount);
            if (const Base::RCRef<Node::ITransform> car = nodeOf(scene)) {
                // Turned to face the showroom's camera.
                ::Transform turned;
                turned.matrix = Matrix3::rotationY(std::numbers::pi_v<float>);
                // The matrix is written directly, so the flag telling that the transform holds a
                // rotation is set by hand.
                turned.flags = ::Transform::Rotated;
                car->setTransform(turned, Node::SpaceLocal);
                for (int32_t i = 0; i < variantCount; ++i) {
                    // Starts again at 0 for each figure, so that the order of the figures within
                    // the scene does not matter. The names count from 1: index 0 is "char1".
                    int32_t position = 0;
                    const std::string name = "char" + std::to_string(i + 1);
                    figures[size_t(i)] = car->findNextByName(position, name, -1);
                    if (figures[size_t(i)]) showNode(figures[size_t(i)], false);
                }
            } else {
                Base::writeDiagnostic("Garage: the car scene \"" + type + "\" has no scene node");
            }
            // Pushed even for a scene without a node, as three nulls, so that variants stays in
            // step with carScenes.
            variants.push_back(std::move(figures));
        }
        refreshAnimations();
    }
    hideCar();
}

void Garage::update(int32_t) {
    EntityMng* entities = EntityMng::instance();
    garageCamera = entities ? entities->find(Base::Name("garage\\Camera")) : nullptr;
}

// Drops the references and lists. The scene manager, the execute channel and the clip's listener
// are dealt with in hide, not here.
void Garage::destroy() {
    garageScene = nullptr;
    garageCamera = nullptr;
    currentCarAnimation = nullptr;
    cameraAnimation = nullptr;
    variants.clear();
    carScenes.clear();
    carAnimations.clear();
}

// A scene without an animation still gets a null entry, so the lookup by car index in selectCar
// stays in range.
void Garage::refreshAnimations() {
    carAnimations.clear();
    for (const Base::RCRef<HEntity>& scene : carScenes)
        carAnimations.push_back(firstAnimation(scene));
    cameraAnimation = nullptr;
    cameraAnimation = firstAnimation(garageScene);
}

// The car camera and the showroom both place the view, so show passes false here and hide passes
// true.
void Garage::setCarCameraActive(bool active) {
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<HEntity> handle =
        entities ? entities->find(Base::Name("glob\\Camera")) : nullptr;
    if (!handle || !handle->isLive()) return;
    if (auto camera = Base::dynamicRefCast<CarCamera>(handle->getEntity())) camera->active = active;
}

void Garage::show() {
    if (shown) return;
    // Comes before the listener is added below: hide removes the handler through cameraAnimation,
    // which must then still be the animation found here.
    refreshAnimations();
    setCarCameraActive(false);
    shown = true;
    const Base::RCRef<Node::ITransform> showroom = nodeOf(garageScene);
    SceneMgr* scenes = SceneMgr::instance();
    if (showroom && scenes) scenes->addScene(*showroom, showroomSceneFlags, 0, 0, 4);
    // However the showroom is reached (the intro, a tow, a loaded game), its light is not the
    // scene's before.
    restartEyeAdaptation();
    const Game* game = Game::instance();
    // Without a Game the first car is taken.
    currentCar = game ? game->carIndex : 0;
    selectCar(currentCar);
    // The showroom opens on the first car and figure until the flow chooses.
    selectCar(0);
    selectVariant(0);
    if (cameraAnimation) {
        cameraAnimation->animation->addListener(IAnim::EventTime::staticClassInfo(),
                                                Base::EventHandler::of<&Garage::onAnimEvent>(this));
        subscribe(Base::ClassRegistry::instance().find(Base::Name("IAnim::EventTime")));
    }
    executeChannel().add(this, 0);
    if (const Base::RCRef<Entity> scene = HEntity::entityOf(garageScene))
        executeChannel().add(scene.get(), 0);
    // The frame drawn next shows the showroom, not the view before it.
    placeCamera();
}

void Garage::hide() {
    if (!shown) return;
    setCarCameraActive(true);
    shown = false;
    if (cameraAnimation) {
        // Names the same event class and handler as addListener in show; the two calls have to be
        // changed together.
        cameraAnimation->animation->removeListener(
            IAnim::EventTime::staticClassInfo(),
            Base::EventHandler::of<&Garage::onAnimEvent>(this));
        unsubscribe();
    }
    const Base::RCRef<Node::ITransform> showroom = nodeOf(garageScene);
    SceneMgr* scenes = SceneMgr::instance();
    if (showroom && scenes) scenes->removeScene(*showroom);
    hideCar();
    executeChannel().remove(this);
    if (const Base::RCRef<Entity> scene = HEntity::entityOf(garageScene))
        executeChannel().remove(scene.get());
}

void Garage::selectCar(int32_t index) {
    if (index < 0 || size_t(index) >= carScenes.size()) return;
    // Must run before currentCar changes, because hideCar removes the scene that currentCar points
    // at.
    hideCar();
    currentCar = index;
    const Base::RCRef<Node::ITransform> car = nodeOf(carScenes[size_t(index)]);
    SceneMgr* scenes = SceneMgr::instance();
    if (car && scenes) {
        scenes->addScene(*car, carSceneFlags, 0, 0, 4);
        carShown = true;
    }
    currentCarAnimation = carAnimations.at(size_t(index));
    // The figure's number carries over from car to car: with selectedVariant 2 the new car shows
    // its "char3", if it has one.
    selectVariant(std::max(selectedVariant, 0));
}

void Garage::hideCar() {
    if (!carShown) return;
    const Base::RCRef<Node::ITransform> car = nodeOf(carScenes.at(size_t(currentCar)));
    SceneMgr* scenes = SceneMgr::instance();
    if (car && scenes) scenes->removeScene(*car);
    carShown = false;
}

void Garage::selectVariant(int32_t index) {
    if (index < 0 || index >= variantCount || currentCar < 0 ||
        size_t(currentCar) >= variants.size())
        return;
    const std::vector<Base::RCRef<Node::ITransform>>& figures = variants[size_t(currentCar)];
    const size_t selected = size_t(std::max(selectedVariant, 0));
    // When either the old or the new figure is missing nothing changes, and selectedVariant keeps
    // its value.
    if (!figures[selected] || !figures[size_t(index)]) return;
    // Hiding comes first. When index equals selectedVariant, as in the call from selectCar, both
    // lines act on the same node, and it has to end up drawn.
    if (selectedVariant >= 0) showNode(figures[selected], false);
    showNode(figures[size_t(index)], true);
    selectedVariant = index;
}

void Garage::setCameraAnim(const std::string& name) {
    // The name is stored only once there is an animation to play it, so a request made too early
    // can be repeated later and is not mistaken for the clip already playing.
    if (name == cameraAnimName || !cameraAnimation) return;
    cameraAnimName = name;
    cameraAnimation->animation->play(name);
    // A cut: the frame drawn next looks from the new clip's start.
    if (shown) placeCamera();
}

// Queues the successor's name and leaves the switch to execute, after its advance has returned.
// During "intro" this queues "around"; "around" has no row of its own, so its time events queue
// nothing.
void Garage::onAnimEvent(Base::RCRef<Base::Event>&) {
    for (const ClipSuccessor& successor : clipSuccessors)
        if (cameraAnimName == successor.clip) queuedAnimName = successor.next;
}

void Garage::execute() {
    const float dt = Application::instance()->getDeltaTime();
    const Base::RCRef<Node::ITransform> showroom = nodeOf(garageScene);
    if (!cameraAnimation || !showroom) return;
    IAnim& animation = *cameraAnimation->animation;
    animation.advance(dt);
    if (!queuedAnimName.empty()) {
        setCameraAnim(queuedAnimName);
        // The new clip is moved on by the same dt, so the frame of the switch does not stand still
        // at the clip's start.
        animation.advance(dt);
        queuedAnimName.clear();
    }
    placeCamera();
}

void Garage::placeCamera() {
    const Base::RCRef<Node::ITransform> showroom = nodeOf(garageScene);
    if (!cameraAnimation || !showroom) return;
    IAnim& animation = *cameraAnimation->animation;
    // The order matters: the clip is evaluated, its matrices are updated, the showroom's nodes
    // take them over, and after that the camera node is read. Reading it earlier would give the
    // previous pose.
    animation.evaluate();
    animation.updateMatrices();
    // The animated nodes take their new transforms now, so that the camera is not a frame late.
    showroom->execute();
    int32_t position = 0;
    auto camera =
        Base::dynamicRefCast<Node::ICamera>(showroom->findNextByName(position, "camera", -1));
    if (!camera) {
        // Told once per object, since this is reached on every step while the showroom is on
        // screen.
        if (!cameraMissingTold_)
            Base::writeDiagnostic("Garage: the showroom has no \"camera\" node; the view stays");
        cameraMissingTold_ = true;
        return;
    }
    if (IRender* render = RENDER::instance()) Node::setCamera(*camera, *render);
}
