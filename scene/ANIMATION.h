#pragma once

#include "core/base/Event.h"
#include "core/base/Object.h"
#include "scene/AnimationData.h"
#include "scene/IAnim.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ANIMATION;
class Player;

// The five channel groups, in the order their bindings resolve them.
enum ChannelGroupIndex { groupRotate, groupTranslate, groupScale, groupJointOrient, groupRotateAxis,
                         groupCount };

struct ChannelGroup {
    bool present = false;  // at least one axis has a curve
    int32_t curve[3] = {-1, -1, -1};
    int32_t segment[3] = {0, 0, 0};
};

// One player's curves on one object.
struct ChannelBinding {
    const IJoint* definition = nullptr;
    ChannelGroup groups[groupCount];
    std::shared_ptr<Player> player;
};

// One object of one animation copy.
struct Joint {
    std::vector<ChannelBinding> bindings;
    Vector3 channels[groupCount];  // blended, by group
    Transform local;
    Joint* parent = nullptr;
    std::shared_ptr<const IJoint> definition;
};

class Player : public IAnim::IPlayer, public std::enable_shared_from_this<Player> {
public:
    Player(ANIMATION& animation, const std::string& clip, const IAnim::Clip& range, float u);

    int32_t getUserValue() const override { return userValue_; }
    void setUserValue(int32_t value) override { userValue_ = value; }
    float getNormalizedTime() const override;
    void setNormalizedTime(float u) override;
    void setTime(float time) override;
    float getWeight() const override { return weight_; }
    void setWeight(float weight) override { weight_ = weight; }
    void advance(float dt) override;
    const std::string& getObjectName() const override { return objectName_; }
    const std::string& getClipName() const override { return clipName_; }
    void bind(const std::string& objectName) override;
    void unbind(const std::string& objectName) override;

    float time() const { return time_; }

private:
    // Fires the events strictly between from and to, in event order.
    void fireBetween(float from, float to) const;

    float start_;
    float end_;
    float time_;
    float weight_ = 1;
    int32_t userValue_ = 0;
    std::string clipName_;
    std::string objectName_;
    ANIMATION* animation_;
};

// An animation read from its two files, or a copy of one that shares its definitions.
class ANIMATION : public IAnim {
public:
    // Empty: no objects, no clips.
    ANIMATION() = default;
    // Reads the name's object and curve file and its clip file through the file layer.
    static std::shared_ptr<ANIMATION> load(const std::string& name);
    ANIMATION(std::string name, const JointDefinitions& definitions, Clips clips);
    // Shares the definitions; own objects, no players, no listeners.
    ANIMATION(const ANIMATION& other);
    ANIMATION& operator=(const ANIMATION&) = delete;

    // The source of the time events: the resource that holds this copy (not counted: it owns us).
    void setOwner(Base::Object* owner) { owner_ = owner; }
    const JointDefinitions& definitions() const { return definitions_; }

    bool addListener(const Base::ClassInfo* eventClass, const Base::EventHandler& handler) override;
    bool removeListener(const Base::ClassInfo* eventClass,
                        const Base::EventHandler& handler) override;

    std::shared_ptr<IPlayer> createPlayer(const std::string& clip, float normalizedStart) override;
    void getPlayers(Players& out) override;
    void findPlayers(const std::string& clip, const std::string& objectName,
                     Players& out) override;
    const Clip& getClip(const std::string& name, bool& found) const override;
    void advance(float dt) override;
    void evaluate() override;
    Transform getObjectTransform(int32_t index) override;
    void setObjectTransform(int32_t index, const Transform& transform) override;
    void updateMatrices() override;
    const std::vector<Matrix4>& getSkinMatrices() override;
    void play(const std::string& clip) override;
    int32_t findObject(const std::string& name) override;
    int32_t getObjectCount() const override { return int32_t(objects_.size()); }
    int32_t getObjectParent(int32_t index) const override;
    std::string getObjectName(int32_t index) const override;
    bool getChannelValue(int32_t index, const std::string& channel, float& value) override;

private:
    friend class Player;

    void makeObjects();
    Joint* object(int32_t index) const;
    // The subtree of the object of that name, in object order; empty for an unknown name.
    std::vector<Joint*> subtree(const std::string& objectName);
    void fire(const Player& player, const TimeEvent& event);
    void blend(Joint& joint);
    void compose(Joint& joint);

    bool matricesReady_ = false;
    std::string name_;
    Clips clips_;
    JointDefinitions definitions_;
    std::vector<Matrix4> matrices_;
    std::vector<std::unique_ptr<Joint>> objects_;
    std::vector<std::shared_ptr<Player>> players_;
    Base::RCRef<Base::EventRegistry> events_{new Base::EventRegistry};
    Base::Object* owner_ = nullptr;
    int32_t firing_ = 0;
};
