// The stored forms of a node: entity parameters, scene records, node state and state streams.
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityMng.h"
#include "scene/Transform.h"

#include <string>

namespace Node {

namespace {

using Base::formatString;

// The light name that "light" sets for the scenes of the entities that follow; "dyn" clears it.
std::string& sharedLightName() {
    static std::string lightName;
    return lightName;
}

// Records nest one call per level: deeper ones are refused before they exhaust the stack.
constexpr int32_t maxSceneDepth = 256;
thread_local int32_t sceneDepth = 0;

class SceneDepth {
public:
    SceneDepth() {
        if (++sceneDepth > maxSceneDepth) {
            --sceneDepth;
            throw Base::Errors::Simple(
                formatString("nodes nest deeper than %d levels", maxSceneDepth));
        }
    }
    ~SceneDepth() { --sceneDepth; }
    SceneDepth(const SceneDepth&) = delete;
    SceneDepth& operator=(const SceneDepth&) = delete;
};

// A scene record's failure, with the path of names from the record's root to the node it
// concerns.
class SceneRecordError : public Base::Errors::Simple {
public:
    SceneRecordError(std::string path, std::string type, std::string reason)
        : Simple(formatString("Scene record of node \"%s\" (%s): %s", path.c_str(), type.c_str(),
                              reason.c_str())),
          path_(std::move(path)),
          type_(std::move(type)),
          reason_(std::move(reason)) {}

    SceneRecordError under(const std::string& parentName) const {
        return SceneRecordError(parentName + "/" + path_, type_, reason_);
    }

private:
    std::string path_;
    std::string type_;
    std::string reason_;
};

// The smallest child record: a type and a name of one byte each, the local transform, three
// empty texts, the flags and a child count.
constexpr int32_t minChildRecordBytes = 2 + 52 + 3 + 4 + 4;

// A node class the record may name; entity types (which would read their own parameters and
// could load this very record again) and other classes are refused.
const Base::ClassInfo* nodeClass(const std::string& typeName) {
    Base::Name name(typeName);
    const EntityMng* manager = EntityMng::instance();
    if (manager && manager->findType(name)) return nullptr;
    const Base::ClassInfo* info = Base::ClassRegistry::instance().find(name);
    if (!info || !info->isKindOf(ITransform::staticClassInfo())) return nullptr;
    return info;
}

// Writes the text up to its first zero byte.
void writeText(aostream& out, const std::string& text) {
    writeString(out, text.c_str());
}

}  // namespace

void Transform::init(aistream& in, const Base::Name& parameter, int32_t mode) {
    static const Base::Name dyn("dyn"), light("light"), scene("scene"), remap("remap");
    if (kind_ != KindTransform) return;
    if (parameter == dyn) {
        sharedLightName().clear();
    } else if (parameter == light) {
        sharedLightName() = readString(in);
    } else if (parameter == scene) {
        // A restored node gets its tree back from its saved state.
        if (mode != Entity::Restored) loadScene(in, mode, Base::Name(sharedLightName()));
    } else if (parameter == remap) {
        readRemap(in);
    }
}

void Transform::readRemap(aistream& in) {
    remap_.clear();
    int32_t lists = readInt32(in);
    checkCountFits(in, lists, 4, "remap lists");
    remap_.resize(size_t(lists));
    for (std::vector<std::string>& list : remap_) {
        int32_t names = readInt32(in);
        checkCountFits(in, names, 1, "remap names");
        list.resize(size_t(names));
        for (std::string& name : list) name = readString(in);
    }
}

void Transform::loadScene(aistream& in, int32_t mode, const Base::Name& lightName) {
    try {
        SceneDepth depth;
        name_ = readString(in);
        in >> local_;
        tag_ = readString(in);
        animName_ = readString(in);
        animObject_ = readString(in);
        flags_ = readUInt32(in);
        invalidateWorld();
        bindAnim();

        dropChildren();
        int32_t count = readInt32(in);
        checkCountFits(in, count, minChildRecordBytes, "child records");
        for (int32_t i = 0; i < count; ++i) {
            std::string typeName = readString(in);
            const Base::ClassInfo* info = nodeClass(typeName);
            Base::RCRef<HEntity> handle =
                info ? HEntity::spawnLike(info->name(), this, 1) : Base::RCRef<HEntity>();
            Base::RCRef<ITransform> child = nodeOf(handle.get());
            if (!child)
                throw Base::Errors::Simple(
                    formatString("child %d is of type \"%s\", which is not a node class", i + 1,
                                 typeName.c_str()));
            child->loadScene(in, mode, lightName);
            child->setParent(this);
        }
        readScenePayload(in, lightName);
    } catch (const SceneRecordError& error) {
        throw error.under(name_);
    } catch (const Base::Errors::Unknown& error) {
        throw SceneRecordError(name_, getClassInfo()->name().c_str(), error.message());
    }
}

void Transform::writeLocal(aostream& out) const {
    out << local_;
}

void Transform::readLocal(aistream& in) {
    in >> local_;
    invalidateWorld();
}

void Transform::save(aostream& out) {
    writeInt32(out, int32_t(children_.size()));
    for (const Base::RCRef<HEntity>& child : children_) writeEntityRef(out, child);
    writeLocal(out);
    writeText(out, tag_);
    writeText(out, name_);
    writeText(out, animName_);
    writeText(out, animObject_);
    writeUInt32(out, flags_);
}

void Transform::load(aistream& in) {
    std::vector<Base::RCRef<HEntity>> children(size_t(readEntityRefCount(in, "children")));
    for (Base::RCRef<HEntity>& child : children) readEntityRef(in, child);
    in >> local_;
    tag_ = readString(in);
    name_ = readString(in);
    animName_ = readString(in);
    animObject_ = readString(in);
    flags_ = readUInt32(in);
    adoptChildren(std::move(children));
    invalidateWorld();
    bindAnim();
}

void Transform::writeState(aostream& out) {
    if (kind_ == KindTransform)
        for (const Base::RCRef<HEntity>& child : children_)
            if (ITransform* node = nodeOf(child.get())) node->writeState(out);
    writeLocal(out);
}

void Transform::readState(aistream& in) {
    if (kind_ == KindTransform)
        for (const Base::RCRef<HEntity>& child : children_)
            if (ITransform* node = nodeOf(child.get())) node->readState(in);
    readLocal(in);
}

}  // namespace Node
