/*
 * Spawns world objects from the tagged nodes of a placement scene and sets their detail level by
 * their distance from the camera. init() spawns the scene and populate() walks it, leaving the new
 * objects hidden. enable() joins the execute channel; the first execute() tells the objects that
 * the world is there, and once a camera is found each execute() passes its position to
 * updateLod(). The methods share the objects list, whose handles they resolve again on each use.
 */
#include "game/ObjManager.h"

#include "car/CarCamera.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/SimpleObj.h"
#include "render/ITransform.h"

BASE_REGISTER_CLASS(ObjManager, "ObjManager", Entity)

namespace {

Base::RCRef<SimpleObj> objectOf(const Base::RCRef<HEntity>& handle) {
    return Base::dynamicRefCast<SimpleObj>(HEntity::entityOf(handle));
}

Base::RCRef<CarCamera> findCamera() {
    EntityMng* entities = EntityMng::instance();
    return entities ? Base::dynamicRefCast<CarCamera>(
                          HEntity::entityOf(entities->find(Base::Name("glob\\Camera"))))
                    : nullptr;
}

}  // namespace

ObjManager::ObjManager() {
    const int32_t range = Settings::instance().getInt("detail", "objects_lod");
    // Kept squared because updateLod() compares squared distances and so needs no root. Both
    // limits start equal, which leaves no band for detail level 1: objects go straight from 0 to 2
    // unless the two fields are set apart.
    nearLodSq = farLodSq = range * range;
}

ObjManager::~ObjManager() = default;

void ObjManager::init(aistream& in, const Base::Name& parameter, int32_t) {
    static const Base::Name res("res");
    if (parameter != res) return;
    scene = HEntity::spawnLike(readName(in), this, 3);
    populate();
}

void ObjManager::populate() {
    const auto root = Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(scene));
    if (!root) return;
    int32_t position = 0;
    while (const Base::RCRef<Node::ITransform> placement = root->findNext(position, -1)) {
        const std::string& type = placement->getTag();
        if (type.empty()) continue;
        Base::RCRef<HEntity> handle;
        // This text stands when the spawn raises no error but yields no SimpleObj; an Unknown
        // error replaces it with its own message. Other exceptions leave populate().
        std::string fault = "names no world object type";
        try {
            handle = HEntity::spawnLike(Base::Name(type), this, 1);
        } catch (const Base::Errors::Unknown& error) {
            fault = error.message();
        }
        const Base::RCRef<SimpleObj> object = objectOf(handle);
        if (!object) {
            // The viewer links no pedestrians, so a level may name types it cannot make.
            Base::writeDiagnostic("Object placement \"" + placement->getName() + "\" (\"" + type +
                                  "\") skipped: " + fault);
            continue;
        }
        objects.push_back(handle);
        // Starts hidden, so nothing appears before updateLod() has measured its distance.
        object->setLod(2);
        const ::Transform& spawn = placement->getTransform(Node::SpaceLocal);
        object->setTransform(spawn);
        object->spawnTransform = spawn;
        object->takePlacement(*placement);
    }
}

Base::RCRef<HEntity> ObjManager::createObject(const std::string& typeName) {
    Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name(typeName), this, 1);
    objects.push_back(handle);
    return handle;
}

void ObjManager::resetAll() {
    for (const Base::RCRef<HEntity>& handle : objects)
        if (const Base::RCRef<SimpleObj> object = objectOf(handle)) object->resetToSpawn();
}

void ObjManager::hideAll() {
    for (const Base::RCRef<HEntity>& handle : objects)
        if (const Base::RCRef<SimpleObj> object = objectOf(handle)) object->setLod(2);
}

void ObjManager::update(int32_t reason) {
    // Goes through the plain entity, not objectOf(), so an entry that createObject() added without
    // a type check gets the call too.
    for (const Base::RCRef<HEntity>& handle : objects)
        if (const Base::RCRef<Entity> object = HEntity::entityOf(handle)) object->update(reason);
}

void ObjManager::enable() {
    if (enabled) return;
    enabled = true;
    for (const Base::RCRef<HEntity>& handle : objects)
        if (const Base::RCRef<Entity> object = HEntity::entityOf(handle)) object->enable();
    // Joined after the objects are enabled. The flag test above keeps it to one join per enabling,
    // matched by the one leave in disable().
    joinHostChannel(executeChannelName(), *this);
}

void ObjManager::disable() {
    if (!enabled) return;
    enabled = false;
    for (const Base::RCRef<HEntity>& handle : objects)
        if (const Base::RCRef<Entity> object = HEntity::entityOf(handle)) object->disable();
    leaveHostChannel(executeChannelName(), *this);
}

void ObjManager::execute() {
    // Done once, for the objects listed at that moment; one that createObject() adds later gets no
    // joinWorld() call from here.
    if (!worldJoined) {
        worldJoined = true;
        for (const Base::RCRef<HEntity>& handle : objects)
            if (const Base::RCRef<SimpleObj> object = objectOf(handle)) object->joinWorld();
    }
    // Searched for on each call until found, then kept. Without a camera the objects keep the
    // detail level they have.
    if (!camera) camera = findCamera();
    if (!camera) return;
    const Matrix4& view = camera->matrix;
    updateLod({view.m[3][0], view.m[3][1], view.m[3][2]});
}

void ObjManager::updateLod(const Vector3& point) {
    for (const Base::RCRef<HEntity>& handle : objects) {
        SimpleObj* object = dynamic_cast<SimpleObj*>(handle->entity());
        if (!object) continue;
        const Vector3 offset = point - object->transform.translation;
        // Subtracting the squared radius lets large objects stay visible from farther away, and v
        // is negative when the point lies inside the radius. With a range of 100 and a radius of
        // 30, an object is hidden beyond about 104.4, where the squared distance passes 10900 and
        // v passes 10000.
        const float v = offset.dot(offset) - object->radius * object->radius;
        if (v > float(farLodSq))
            object->setLod(2);
        else
            object->setLod(v > float(nearLodSq) ? 1 : 0);
    }
}
