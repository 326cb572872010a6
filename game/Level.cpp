/*
 * Chooses the detail of a level's locations by their distance from a point. init spawns the scene
 * and reads the detail names and distances; update turns the scene's "level_loc" nodes into
 * records, links them to their detail contexts and, for a fresh level, creates a Location object
 * for each. After that execute passes the view's position to updateLod, which sets the contexts
 * each location's slot should hold active and on standby. The records in locations_ are shared by
 * these steps and keep the order in which the nodes were found, which load and save depend on.
 */
#include "game/Level.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "core/entity/EntitySlot.h"
#include "core/res/Settings.h"
#include "game/LevelDetail.h"
#include "game/Location.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

#include <algorithm>

BASE_REGISTER_CLASS(Level, "Level", Entity)

namespace {

// The level scene is a static occluder and shadow receiver, like its locations.
constexpr uint32_t levelSceneFlags = 0x180;

// Falls back to 0 when the setting is missing or is not an integer.
int32_t locationLodSetting() {
    const Base::VariantList& values = Settings::instance().get("location_lod", "detail");
    return !values.empty() && values[0].tag() == Base::Variant::Int ? values[0].asInt() : 0;
}

// The length of each row: the scale of a bound's box, (1, 1, 1) for an unscaled one.
Vector3 boundScale(const ::Transform& bound) {
    // A pure rotation keeps its rows at length 1, so without scale or shear the answer is known
    // before the matrix is read.
    if (!bound.hasScale() && !bound.hasShear()) return {1, 1, 1};
    return {bound.matrix.row(0).length(), bound.matrix.row(1).length(),
            bound.matrix.row(2).length()};
}

// Null when the record has no entity, or when its handle yields no Location; the loops in show and
// hide skip such records.
Base::RCRef<Location> locationOf(const LocationRecord& record) {
    return record.entity ? Base::dynamicRefCast<Location>(record.entity->getEntity()) : nullptr;
}

}  // namespace

void Level::bindScript(Base::ClassBinder<Level>& binder) {
    binder.method<&Level::scriptFindLocator>("findLocator");
    binder.method<&Level::scriptShow>("show");
    binder.method<&Level::scriptHide>("hide");
}

void Level::init(aistream& in, const Base::Name& parameter, int32_t) {
    static const Base::Name res("res"), cfg("cfg");
    if (parameter == res) {
        // Comes before scene_ is replaced, because removeScene reaches the old scene through it.
        removeScene();
        scene_ = HEntity::spawnLike(readName(in), this, 1);
    } else if (parameter == cfg) {
        detailNames_.assign(LevelDetail::names().begin(), LevelDetail::names().end());
        detailDistances_ = LevelDetail::distances(locationLodSetting());
    }
}

void Level::update(int32_t reason) {
    // The scene's pending state is applied first, since sceneNode gives nothing until the scene is
    // running. The steps below build on each other: loadLocation sets the path and names that
    // linkDetailSlots joins into context names, and createLocationObjects passes those contexts
    // on.
    if (scene_) scene_->applyPendingState();
    loadLocation(reason == Restored);
    linkDetailSlots();
    // A restored level already has its location entities from load; creating them here would
    // replace those references.
    if (reason != Fresh) return;
    createLocationObjects();
    updateLod(Vector3{0, 0, 0}, false);
}

Base::RCRef<Level> Level::live() {
    EntityMng* entities = EntityMng::instance();
    return entities ? Base::dynamicRefCast<Level>(
                          HEntity::entityOf(entities->find(Base::Name("glob\\Level"))))
                    : nullptr;
}

void Level::start() {
    updateLod(Vector3{0, 0, 0}, true);
    show();
}

void Level::execute() {
    IRender* render = RENDER::instance();
    if (!render) return;
    Matrix4 view;
    // The view matrix takes world points to the camera, so the camera's own position is the
    // translation of its inverse: an unrotated view with translation (0, 0, -5) belongs to a
    // camera at (0, 0, 5).
    render->getTransform(view, 1);
    updateLod(::Transform::fromMatrix4(view).inverseTranslation(), false);
}

void Level::enable() {
    joinHostChannel(executeChannelName(), *this);
}

void Level::disable() {
    leaveHostChannel(executeChannelName(), *this);
}

// Empties the slot of each location before the records that lead to it are cleared. A location's
// contexts are treated as sharing one slot, as in updateLod, so the first context with a slot is
// enough.
void Level::destroy() {
    for (LocationRecord& record : locations_) {
        for (EntityCtx* context : record.contexts) {
            if (!context || !context->slot) continue;
            context->slot->targetActive = nullptr;
            context->slot->targetStandby = nullptr;
            context->slot->update(true);
            break;
        }
    }
    locations_.clear();
    detailDistances_.clear();
    detailNames_.clear();
}

// Restores the scene and one entity per record, by position. Names, placements and bounds are not
// in the stream; loadLocation reads them from the scene's nodes in the later update.
void Level::load(aistream& in) {
    readEntityRef(in, scene_);
    locations_.assign(size_t(readEntityRefCount(in, "locations")), LocationRecord{});
    for (LocationRecord& record : locations_) readEntityRef(in, record.entity);
}

void Level::save(aostream& out) {
    writeEntityRef(out, scene_);
    writeInt32(out, int32_t(locations_.size()));
    for (const LocationRecord& record : locations_) writeEntityRef(out, record.entity);
}

// Null until the scene is running, which makes loadLocation, show, removeScene and findLocator
// skip their scene work until then.
Base::RCRef<Node::ITransform> Level::sceneNode() const {
    if (!scene_ || !scene_->has(HEntity::running)) return nullptr;
    return Base::dynamicRefCast<Node::ITransform>(scene_->getEntity());
}

void Level::loadLocation(bool refresh) {
    Base::RCRef<Node::ITransform> root = sceneNode();
    if (!root) return;
    scenePath_ = root->getName();
    std::vector<Base::RCRef<Node::ITransform>> nodes;
    int32_t position = 0;
    while (Base::RCRef<Node::ITransform> node = root->findNextByTag(position, "level_loc", -1))
        nodes.push_back(node);
    // After a restore the records and nodes are matched by index, so a differing count is
    // reported. The loop below then covers the shorter of the two, and surplus records or nodes
    // are passed over.
    if (refresh && nodes.size() != locations_.size())
        Base::writeDiagnostic(Base::formatString(
            "Level \"%s\": %d locations refreshed from %d nodes", scenePath_.c_str(),
            int32_t(locations_.size()), int32_t(nodes.size())));
    // A refresh keeps the records, because they hold the entities that load has read.
    if (!refresh) locations_.assign(nodes.size(), LocationRecord{});
    for (size_t i = 0; i < std::min(nodes.size(), locations_.size()); ++i) {
        LocationRecord& record = locations_[i];
        record.name = nodes[i]->getName();
        record.placement = nodes[i]->getTransform(Node::SpaceWorld);
        int32_t first = 0;
        if (Base::RCRef<Node::ITransform> bound = nodes[i]->findNextByName(first, "bound", 2)) {
            const ::Transform& box = bound->getTransform(Node::SpaceLocal);
            record.centre = box.translation;
            record.scale = boundScale(box);
        } else {
            // Without a bound the location counts as a point at its node's origin, with radius 0.
            record.centre = Vector3{0, 0, 0};
            record.scale = Vector3{0, 0, 0};
        }
        // The length of the scale vector: a scale of (3, 4, 12) gives 13.
        record.radius = record.scale.length();
    }
}

void Level::linkDetailSlots() {
    EntityMng* manager = EntityMng::instance();
    for (LocationRecord& record : locations_) {
        // Index 0 is the context with the plain name and the details follow in order: scene
        // "town", location "yard" and detail "far" give "town_yard" and then "town_yard_far".
        // Contexts not found stay as null entries, since updateLod picks them by index.
        const std::string base = scenePath_ + "_" + record.name;
        record.contexts.clear();
        record.contexts.push_back(manager ? manager->findCtx(Base::Name(base)) : nullptr);
        for (const std::string& detail : detailNames_)
            record.contexts.push_back(manager ? manager->findCtx(Base::Name(base + "_" + detail))
                                             : nullptr);
    }
}

void Level::createLocationObjects() {
    EntityMng* manager = EntityMng::instance();
    if (!manager) return;
    static const Base::Name create("create");
    for (LocationRecord& record : locations_) {
        const std::string instance = "Location:" + scenePath_ + "\\" + record.name;
        // The first context that exists supplies the slot's name for the argument list; with none,
        // an empty name is passed.
        const auto slot = std::find_if(record.contexts.begin(), record.contexts.end(),
                                       [](const EntityCtx* context) { return context; });
        Base::VariantList arguments(2);
        arguments[0].setString("Location");
        arguments[1].setString(instance);
        arguments.emplace_back();
        arguments.back().setInt(0);
        arguments.emplace_back();
        arguments.back().setString(slot != record.contexts.end() ? (*slot)->slot->name.c_str()
                                                                 : "");
        // A missing context is passed as an empty name rather than left out, so the later names
        // keep their positions.
        for (const EntityCtx* context : record.contexts) {
            arguments.emplace_back();
            arguments.back().setString(context ? context->name.c_str() : "");
        }
        Base::Variant result;
        manager->callMethod(create, &arguments, &result);
        // Stays null when the call returns no entity handle; show then reports the location and
        // goes on.
        record.entity = Base::dynamicRefCast<HEntity>(result.toObject());
    }
}

void Level::updateLod(const Vector3& point, bool wait) {
    for (LocationRecord& record : locations_) {
        // The bound's centre is local to the location's node, so it is turned and scaled by the
        // placement and then moved into the world.
        const Vector3 centre =
            record.centre * record.placement.matrix + record.placement.translation;
        // The distance to the bounding sphere's surface, and 0 anywhere inside it. With radius 13
        // a point 100 from the centre counts as 87 away, and one 10 from the centre as 0.
        const float d = std::max((point - centre).length() - record.radius, 0.0f);
        const auto [a, b] = LevelDetail::wantedContexts(detailDistances_, d);
        const auto contextAt = [&](int32_t index) {
            // An index outside the list, such as -1, becomes a null target, which asks the slot
            // for no context.
            return index >= 0 && size_t(index) < record.contexts.size()
                       ? record.contexts[size_t(index)]
                       : nullptr;
        };
        const auto holder = std::find_if(record.contexts.begin(), record.contexts.end(),
                                         [](const EntityCtx* context) { return context; });
        // A location without a context has no slot to steer, so it is passed over.
        if (holder == record.contexts.end() || !(*holder)->slot) continue;
        EntitySlot& slot = *(*holder)->slot;
        slot.targetActive = contextAt(a);
        slot.targetStandby = contextAt(b);
        // A context that fails to load leaves its slot as it was; the other locations go on.
        try {
            slot.update(wait);
        } catch (const Base::Errors::Unknown& error) {
            Base::writeDiagnostic(Base::formatString("Level \"%s\": location \"%s\": %s",
                                                     scenePath_.c_str(), record.name.c_str(),
                                                     error.message().c_str()));
        }
    }
}

void Level::show() {
    for (LocationRecord& record : locations_) {
        if (!record.entity || !record.entity->valid()) {
            Base::writeDiagnostic(Base::formatString("Level \"%s\": location \"%s\" has no entity",
                                                     scenePath_.c_str(), record.name.c_str()));
            continue;
        }
        // Activation is tied to the change from not live to live, so calling show again does not
        // activate an entity a second time.
        const bool wasLive = record.entity->isLive();
        record.entity->setWanted(true);
        if (!wasLive && record.entity->isLive()) record.entity->setActive(1);
        Base::RCRef<Location> location = locationOf(record);
        if (!location) {
            Base::writeDiagnostic(Base::formatString("Level \"%s\": location \"%s\" is not live",
                                                     scenePath_.c_str(), record.name.c_str()));
            continue;
        }
        // Placed before the second loop shows it, so that a location does not appear at an old
        // position.
        location->place(record.placement, {record.centre, record.radius});
        record.entity->applyPendingState();
    }
    if (Base::RCRef<Node::ITransform> root = sceneNode())
        if (SceneMgr* scenes = SceneMgr::instance())
            scenes->addScene(*root, levelSceneFlags, 0, 0, 4);
    // A separate pass, so that the locations are placed and the level scene is added before the
    // first of them is shown.
    for (LocationRecord& record : locations_)
        if (Base::RCRef<Location> location = locationOf(record)) location->show();
    Location::setVisible(true);
}

// Undoes the visible part of show. The entities stay wanted and the records stay filled, so show
// can bring the level back without a new update.
void Level::hide() {
    for (LocationRecord& record : locations_)
        if (Base::RCRef<Location> location = locationOf(record)) location->hide();
    Location::setVisible(false);
    removeScene();
}

// Does nothing without a running scene, so init can call it before the first scene has been
// spawned.
void Level::removeScene() {
    if (Base::RCRef<Node::ITransform> root = sceneNode())
        if (SceneMgr* scenes = SceneMgr::instance()) scenes->removeScene(*root);
}

Base::RCRef<Node::ITransform> Level::findLocator(const std::string& name) {
    // Pending state is applied first, so that a level whose scene is still waiting for its update
    // can be searched in the same call.
    if (HEntity* own = handle()) own->applyPendingState();
    Base::RCRef<Node::ITransform> root = sceneNode();
    if (!root) return nullptr;
    int32_t position = 0;
    return root->findNextByName(position, name, -1);
}

void Level::scriptFindLocator(Base::VariantList* arguments, Base::Variant* result) {
    // Text is accepted in either of its two variant forms. Without a usable name the script
    // receives a null object, the same answer as for a locator that is not found.
    const bool named = arguments && !arguments->empty() &&
                       ((*arguments)[0].tag() == Base::Variant::String ||
                        (*arguments)[0].tag() == Base::Variant::NameText);
    Base::RCRef<Node::ITransform> node =
        named ? findLocator((*arguments)[0].asText()) : nullptr;
    if (!result) return;
    result->clear();
    result->setObject(node);
}

void Level::scriptShow(Base::VariantList*, Base::Variant*) {
    show();
}

void Level::scriptHide(Base::VariantList*, Base::Variant*) {
    hide();
}
