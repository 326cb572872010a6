/*
 * Plays clips on a hierarchy of objects. Players carry a time and a weight and are bound to an
 * object and those below it; advancing them moves the time and fires the clip's events. A frame
 * then runs in order: advance, evaluate to blend the bound curves into local transforms,
 * updateMatrices to chain these through the parents, and getSkinMatrices. Copies share the curve
 * definitions, while objects, players and listeners belong to one copy. Parents must come before
 * their children in the object list.
 */
#include "scene/ANIMATION.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/RotationOrder.h"
#include "core/res/FileStreams.h"
#include "core/res/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

BASE_REGISTER_CLASS(IAnim::EventTime, "IAnim::EventTime", Base::Event)

namespace {

// Indexed by ChannelGroupIndex and then by axis, so the rows must stay in the order of that enum.
const char* const channelNames[groupCount][3] = {
    {"rotateX", "rotateY", "rotateZ"},
    {"translateX", "translateY", "translateZ"},
    {"scaleX", "scaleY", "scaleZ"},
    {"jointOrientX", "jointOrientY", "jointOrientZ"},
    {"rotateAxisX", "rotateAxisY", "rotateAxisZ"},
};

// Laps of the events fired by one step; a longer step wraps without walking them.
constexpr int32_t maxLaps = 1000;

// The value of a channel without a curve: a missing scale must count as 1, or it would shrink the
// object.
float axisDefault(int group) { return group == groupScale ? 1.0f : 0.0f; }

int32_t findCurve(const IJoint& definition, const char* channel) {
    for (size_t c = 0; c < definition.curves.size(); ++c)
        if (definition.curves[c].name == channel) return int32_t(c);
    return -1;
}

// Looks the curves up by name once, so that blend can work with indices. The definition is a plain
// pointer, kept alive by the Joint that holds the binding.
ChannelBinding makeBinding(const IJoint& definition, std::shared_ptr<Player> player) {
    ChannelBinding binding;
    binding.definition = &definition;
    binding.player = std::move(player);
    for (int g = 0; g < groupCount; ++g)
        for (int axis = 0; axis < 3; ++axis) {
            binding.groups[g].curve[axis] = findCurve(definition, channelNames[g][axis]);
            if (binding.groups[g].curve[axis] >= 0) binding.groups[g].present = true;
        }
    return binding;
}

float& axisOf(Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float axisOf(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// Player

Player::Player(ANIMATION& animation, const std::string& clip, const IAnim::Clip& range, float u)
    : start_(range.start), end_(range.end), time_(0), clipName_(clip), animation_(&animation) {
    setNormalizedTime(u);
}

float Player::getNormalizedTime() const {
    return end_ > start_ ? (time_ - start_) / (end_ - start_) : 0.0f;
}

// u is not clamped: 1.5 on a clip from 0 to 10 sets the time to 15, and no events fire.
void Player::setNormalizedTime(float u) {
    time_ = end_ > start_ ? start_ + u * (end_ - start_) : start_;
}

// Wraps into the clip without firing events. For a clip from 2 to 6, time 11 becomes 11 - 4 * 2 =
// 3 and time 1 becomes 1 + 4 = 5; the end itself, 6, wraps to 2.
void Player::setTime(float time) {
    const float span = end_ - start_;
    time_ = span > 0 ? time - span * std::floor((time - start_) / span) : start_;
}

// Walks the clip's own list, so events go out in list order in reverse play too. A clip that is
// not found comes back empty and fires nothing.
void Player::fireBetween(float from, float to) const {
    bool found = false;
    const IAnim::Clip& clip = animation_->getClip(clipName_, found);
    for (const IAnim::TimeEvent& event : clip.events)
        if (from < event.time && event.time < to) animation_->fire(*this, event);
}

// Steps the time and loops at the clip's ends, lap by lap, so that events on both sides of the
// seam fire. For a clip from 0 to 10 at time 9, dt 3 gives 12: events between 9 and 12 fire, the
// time wraps to 2, then events between 0 and 2 fire. Landing exactly on the end stays there until
// the next step.
void Player::advance(float dt) {
    const float span = end_ - start_;
    // An empty clip stays at its start.
    if (!(span > 0)) {
        time_ = start_;
        return;
    }
    if (dt == 0) return;
    const bool forward = dt > 0;
    float old = time_;
    time_ += dt;
    for (int32_t lap = 0;; ++lap) {
        // Handlers run before the wrap, so getNormalizedTime can be above 1 or below 0 inside one.
        // A handler that sets this player's time changes what the loop tests next.
        forward ? fireBetween(old, time_) : fireBetween(time_, old);
        if (forward ? time_ <= end_ : time_ >= start_) break;
        // A step over very many laps, or one too far for float steps to wrap, ends in one go.
        float wrapped = forward ? time_ - span : time_ + span;
        if (lap == maxLaps || wrapped == time_) {
            setTime(time_);
            // Rounding in setTime can land just outside the clip when the time is very large.
            time_ = std::clamp(time_, start_, end_);
            break;
        }
        time_ = wrapped;
        old = forward ? start_ : end_;
    }
}

// The player must already be owned by a shared_ptr, as createPlayer arranges, since each binding
// shares ownership of it. An unknown name binds nothing but is still remembered as the object
// name.
void Player::bind(const std::string& objectName) {
    objectName_ = objectName;
    std::shared_ptr<Player> self = shared_from_this();
    for (Joint* joint : animation_->subtree(objectName)) {
        bool bound = false;
        // A second binding of the same player would count its weight twice in blend.
        for (const ChannelBinding& binding : joint->bindings) bound |= binding.player == self;
        if (!bound) joint->bindings.push_back(makeBinding(*joint->definition, self));
    }
}

void Player::unbind(const std::string& objectName) {
    for (Joint* joint : animation_->subtree(objectName)) {
        auto& bindings = joint->bindings;
        for (size_t b = 0; b < bindings.size(); ++b)
            if (bindings[b].player.get() == this) {
                // Filling the gap with the last binding changes the order, which is harmless
                // because blend only sums. One removal per object is enough, as bind adds a player
                // once.
                bindings[b] = std::move(bindings.back());
                bindings.pop_back();
                break;
            }
    }
}

// ANIMATION

std::shared_ptr<ANIMATION> ANIMATION::load(const std::string& name) {
    const std::string root = Settings::instance().getString("system", "resourcePath");
    const std::string objectsPath = root + "\\ani\\" + name + ".an";
    const std::string clipsPath = root + "\\bin\\ani\\" + name + ".bin";
    auto open = [](aifstream& in, const std::string& path) {
        if (!in.open(path, modeRead))
            throw Base::Errors::Simple("The animation file \"" + path + "\" cannot be opened");
    };
    aifstream objectsFile;
    open(objectsFile, objectsPath);
    JointDefinitions definitions = readAnimationObjects(objectsFile, objectsPath);
    aifstream clipsFile;
    open(clipsFile, clipsPath);
    Clips clips = readAnimationClips(clipsFile, clipsPath);
    return std::make_shared<ANIMATION>(name, definitions, std::move(clips));
}

ANIMATION::ANIMATION(std::string name, const JointDefinitions& definitions, Clips clips)
    : name_(std::move(name)), clips_(std::move(clips)), definitions_(definitions) {
    makeObjects();
}

// The owner is not copied: events of the copy have a null sender until setOwner is called on it.
ANIMATION::ANIMATION(const ANIMATION& other)
    : IAnim(), name_(other.name_), clips_(other.clips_), definitions_(other.definitions_) {
    makeObjects();
}

void ANIMATION::makeObjects() {
    events_->getSender(EventTime::staticClassInfo());
    objects_.clear();
    for (const auto& definition : definitions_) {
        auto joint = std::make_unique<Joint>();
        joint->definition = definition;
        joint->channels[groupScale] = {1, 1, 1};
        // Needs the parent to be in the list already. The raw pointer stays valid while the list
        // grows because each Joint is allocated on its own.
        if (definition->parent >= 0) joint->parent = objects_[size_t(definition->parent)].get();
        objects_.push_back(std::move(joint));
    }
    matrices_.assign(objects_.size(), Matrix4{});
}

bool ANIMATION::addListener(const Base::ClassInfo* eventClass,
                            const Base::EventHandler& handler) {
    return events_->addListener(eventClass, handler);
}

bool ANIMATION::removeListener(const Base::ClassInfo* eventClass,
                               const Base::EventHandler& handler) {
    return events_->removeListener(eventClass, handler);
}

void ANIMATION::fire(const Player& player, const TimeEvent& event) {
    Base::EventSender& sender = events_->getSender(EventTime::staticClassInfo());
    auto* time = static_cast<EventTime*>(sender.getEvent().get());
    time->clipName = player.getClipName();
    time->objectName = player.getObjectName();
    time->time = event.time;
    time->name = event.name;
    time->values = event.values;
    // A handler may cause another event of this animation to fire. Counting the depth keeps the
    // sender set until the outermost call is done.
    ++firing_;
    sender.send(owner_);
    // The owner holds this animation: the event must not keep holding the owner.
    if (--firing_ == 0) time->setSender(nullptr);
}

// An unknown clip gives null and a message rather than an exception. The new player advances with
// the animation but moves no object until it is bound. It points back to this animation without
// owning it, so it must not be used once the animation is gone.
std::shared_ptr<IAnim::IPlayer> ANIMATION::createPlayer(const std::string& clip,
                                                        float normalizedStart) {
    auto found = clips_.find(clip);
    if (found == clips_.end()) {
        std::fprintf(stderr, "The animation \"%s\" has no clip \"%s\"\n", name_.c_str(),
                     clip.c_str());
        return nullptr;
    }
    auto player = std::make_shared<Player>(*this, clip, found->second, normalizedStart);
    players_.push_back(player);
    return player;
}

void ANIMATION::getPlayers(Players& out) {
    out.insert(out.end(), players_.begin(), players_.end());
}

// Searches the object's bindings, so a player bound to an object further up is found as well.
// Results are appended to out.
void ANIMATION::findPlayers(const std::string& clip, const std::string& objectName,
                            Players& out) {
    Joint* joint = object(findObject(objectName));
    if (!joint) return;
    for (const ChannelBinding& binding : joint->bindings)
        if (binding.player->getClipName() == clip) out.push_back(binding.player);
}

const IAnim::Clip& ANIMATION::getClip(const std::string& name, bool& found) const {
    static const Clip none;
    auto clip = clips_.find(name);
    found = clip != clips_.end();
    return found ? clip->second : none;
}

void ANIMATION::advance(float dt) {
    // A time-event handler may add or drop players.
    std::vector<std::shared_ptr<Player>> snapshot = players_;
    for (const auto& player : snapshot) player->advance(dt);
}

// Takes the weighted mean of each channel over all bound players. Translations 4 and 8 with
// weights 1 and 3 give (4 + 24) / 4 = 7. Angles are averaged as plain numbers, before compose
// turns them into a rotation.
void ANIMATION::blend(Joint& joint) {
    Vector3* channels = joint.channels;
    for (int g = 0; g < groupCount; ++g) channels[g] = {0, 0, 0};
    float totalWeight = 0;
    for (ChannelBinding& binding : joint.bindings) {
        const float t = binding.player->time();
        const float w = binding.player->getWeight();
        for (int g = 0; g < groupCount; ++g) {
            ChannelGroup& group = binding.groups[g];
            for (int axis = 0; axis < 3; ++axis) {
                int32_t curve = group.present ? group.curve[axis] : -1;
                // The segment is passed by reference: each binding remembers its place per axis,
                // so players at different times do not disturb each other's search.
                float value = curve >= 0 ? binding.definition->curves[size_t(curve)].evaluate(
                                               group.segment[axis], t)
                                         : axisDefault(g);
                axisOf(channels[g], axis) += w * value;
            }
        }
        totalWeight += w;
    }
    if (totalWeight != 0)
        for (int g = 0; g < groupCount; ++g) channels[g] = channels[g] / totalWeight;
    // An object nobody plays keeps its size.
    if (joint.bindings.empty()) channels[groupScale] = {1, 1, 1};
}

// Scaling the rows applies the scale in the object's own axes, before its rotation. It reads the
// parent's blended channels, so the parent must have been blended first.
void ANIMATION::compose(Joint& joint) {
    const Vector3* channels = joint.channels;
    auto quat = [](const Vector3& angles) {
        return eulerToQuat(RotationOrder::XYZ, angles.x, angles.y, angles.z);
    };
    Quaternion q = quat(channels[groupJointOrient]) * quat(channels[groupRotate]) *
                   quat(channels[groupRotateAxis]);
    Transform& local = joint.local;
    local.matrix = q.toMatrix();
    const Vector3& scale = channels[groupScale];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            local.matrix.m[row][column] *= axisOf(scale, row);
    local.flags = Transform::Rotated | Transform::ScaledUnevenly | Transform::Translated;
    if (joint.parent) {
        // The child's axes do not inherit the parent's scale; an axis of 0 is left alone.
        const Vector3& parentScale = joint.parent->channels[groupScale];
        for (int column = 0; column < 3; ++column) {
            float divisor = axisOf(parentScale, column);
            if (divisor == 0 || divisor == 1) continue;
            // In local * parent, column k meets the parent's row k, which carries the parent's
            // scale. A parent scale of 2 is thus cancelled by halving the column here. The
            // translation is not divided, so the child's offset still stretches with the parent.
            for (int row = 0; row < 3; ++row) local.matrix.m[row][column] /= divisor;
            local.flags |= Transform::Sheared;
        }
    }
    local.translation = channels[groupTranslate];
}

// Overwrites every local transform, so one set through setObjectTransform lasts only if it is set
// after this call and before updateMatrices.
void ANIMATION::evaluate() {
    for (auto& joint : objects_) blend(*joint);
    for (auto& joint : objects_) compose(*joint);
}

Joint* ANIMATION::object(int32_t index) const {
    return index >= 0 && index < int32_t(objects_.size()) ? objects_[size_t(index)].get() : nullptr;
}

Transform ANIMATION::getObjectTransform(int32_t index) {
    Joint* joint = object(index);
    return joint ? joint->local : Transform::identity;
}

void ANIMATION::setObjectTransform(int32_t index, const Transform& transform) {
    if (Joint* joint = object(index)) joint->local = transform;
}

// One forward pass is enough because a parent's matrix is finished before its children need it.
void ANIMATION::updateMatrices() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        int32_t parent = objects_[i]->definition->parent;
        Matrix4 local = objects_[i]->local.toMatrix4();
        matrices_[i] = parent < 0 ? local : local * matrices_[size_t(parent)];
    }
    matricesReady_ = false;
}

// Multiplies the reference transforms into matrices_ in place, and the flag stops a second call
// from doing it again. Until the next updateMatrices the vector no longer holds the plain object
// matrices. The reference returned is to that same vector.
const std::vector<Matrix4>& ANIMATION::getSkinMatrices() {
    if (!matricesReady_) {
        for (size_t i = 0; i < objects_.size(); ++i)
            matrices_[i] = objects_[i]->definition->reference.toMatrix4() * matrices_[i];
        matricesReady_ = true;
    }
    return matrices_;
}

// Replaces all players by one on the first object. Unbinding from there also frees the objects
// below it, wherever in that subtree a player was bound. With an unknown clip the old players are
// gone and nothing plays.
void ANIMATION::play(const std::string& clip) {
    const std::string root = objects_.empty() ? std::string() : objects_[0]->definition->name;
    for (const auto& player : players_) player->unbind(root);
    players_.clear();
    std::shared_ptr<IPlayer> player = createPlayer(clip, 0);
    if (player && !objects_.empty()) player->bind(root);
}

int32_t ANIMATION::findObject(const std::string& name) {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->definition->name == name) return int32_t(i);
    return -1;
}

// A root and an index out of range both give -1.
int32_t ANIMATION::getObjectParent(int32_t index) const {
    Joint* joint = object(index);
    return joint ? joint->definition->parent : -1;
}

std::string ANIMATION::getObjectName(int32_t index) const {
    Joint* joint = object(index);
    return joint ? joint->definition->name : std::string();
}

// Relies on depth-first order, where an object's descendants follow it without a gap. With parents
// -1, 0, 1, 0 the subtree of object 1 is objects 1 and 2: object 3 has parent 0, below 1, and ends
// the walk.
std::vector<Joint*> ANIMATION::subtree(const std::string& objectName) {
    std::vector<Joint*> joints;
    const int32_t root = findObject(objectName);
    if (root < 0) return joints;
    for (int32_t i = root; i < int32_t(objects_.size()); ++i) {
        if (i > root && objects_[size_t(i)]->definition->parent < root) break;
        joints.push_back(objects_[size_t(i)].get());
    }
    return joints;
}

// Adds up the curve over the bound players without their weights, unlike blend. An object that has
// the curve but no player gives 0 and true; an unknown index or channel gives false and leaves
// value alone.
bool ANIMATION::getChannelValue(int32_t index, const std::string& channel, float& value) {
    Joint* joint = object(index);
    if (!joint) return false;
    int32_t curve = findCurve(*joint->definition, channel.c_str());
    if (curve < 0) return false;
    const Curve& keys = joint->definition->curves[size_t(curve)];
    value = 0;
    for (const ChannelBinding& binding : joint->bindings) {
        // A local segment leaves the cached ones of the bindings untouched.
        int32_t segment = 0;
        value += keys.evaluate(segment, binding.player->time());
    }
    return true;
}
