#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/EntityRefStreaming.h"
#include "core/base/Name.h"
#include "core/base/Object.h"
#include "core/base/Streams.h"
#include "core/entity/EntityContext.h"
#include "core/entity/EntityData.h"
#include "core/entity/HEntity.h"

#include <map>
#include <string>
#include <vector>

// Owns what the entity data describes (types, command lists, slots, contexts), every handle, and
// the instance names under which scripts find entities. Scripts and command lists drive it
// through its script methods.
class IResourceMgr;

class EntityMng : public Base::Object, public Base::EntityHandleTable {
    BASE_OBJECT(EntityMng)
public:
    EntityMng() = default;
    ~EntityMng() override;

    // The process's manager; null before start-up and after shutdown.
    static EntityMng* instance();
    // Makes the manager the process's one and serves its handle table to reference streaming;
    // null releases the current one with every entity it holds.
    static void setInstance(Base::RCRef<EntityMng> manager);

    // Reads the entity data file under the resource path, then resets. A missing or bad file
    // throws Base::Errors::Simple naming it and leaves the manager as it was.
    void load();
    void load(aistream& in, const std::string& fileName);
    // Advances the context switches of busy slots.
    void update();
    Base::RCRef<HEntity> find(const Base::Name& instance) const;
    // False, with nothing run, when there is no list of that name, or when the list is already
    // running (one line on stderr): a list that runs itself runs once.
    bool runCmds(const Base::Name& list);
    // Disables and tears down every handle and returns every context and slot to idle.
    void reset();
    // A manager with the same entity data and no handles.
    Base::RCRef<Base::Object> clone() const override;

    // The folder of the renderer's hardware level ("ffp", "sm1" or "sm2"), under which the
    // contexts' packs lie; "sm2", the level our data are made for, until set. Takes effect at the
    // next load.
    void setPackFolder(std::string folder);
    // The resource manager that loads the contexts' packs and stage files; null (the default)
    // is the process's.
    void setResourceMgr(IResourceMgr* resources);

    const EntityType* findType(const Base::Name& name) const;
    EntitySlot* findSlot(const Base::Name& name);
    EntityCtx* findCtx(const Base::Name& name);
    int32_t liveHandleCount() const { return liveHandles_; }

    // The handle table behind plain reference streaming.
    int32_t size() const override { return int32_t(handles_.size()); }
    Base::RCRef<> handleAt(int32_t index) const override;
    int32_t indexOf(const Base::RCObject& handle) const override;

    static void bindScript(Base::ClassBinder<EntityMng>& binder);

private:
    friend class HEntity;

    void install(EntityData data);
    uint32_t slotIndex(const EntitySlot* slot) const;
    EntitySlot* slotAt(uint32_t index);
    void addHandle(HEntity* handle);
    void forgetHandle(HEntity* handle);
    // The instance, or null with one line on stderr naming the script method.
    HEntity* findForScript(const Base::VariantList* arguments, const char* method) const;

    void create(Base::VariantList* arguments, Base::Variant* result);
    void remove(Base::VariantList* arguments, Base::Variant* result);
    void enable(Base::VariantList* arguments, Base::Variant* result);
    void disable(Base::VariantList* arguments, Base::Variant* result);
    void state(Base::VariantList* arguments, Base::Variant* result);
    void execCmds(Base::VariantList* arguments, Base::Variant* result);
    void activateCtx(Base::VariantList* arguments, Base::Variant* result);
    // Accepted and ignored, as the entity data may name them.
    void noEffect(Base::VariantList*, Base::Variant*) {}

    EntityData data_;
    std::vector<EntitySlot> slots_;    // as data_.slots
    std::vector<EntityCtx> contexts_;  // as data_.contexts; the loader thread holds their addresses
    std::map<Base::Name, Base::RCRef<HEntity>> instances_;
    std::vector<HEntity*> handles_;  // creation order; a torn-down handle leaves null
    int32_t liveHandles_ = 0;
    IResourceMgr* resources_ = nullptr;
    std::string packFolder_ = "sm2";
    std::vector<const CommandList*> runningLists_;  // outermost first
};
