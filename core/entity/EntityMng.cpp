/*
 * Builds the world's slots and contexts from the entity data and carries out the script calls that
 * create, name, switch and remove entities. load parses the file, resets the manager and installs
 * the new tables; after that, scripts reach handles through instances_, while handles_ lists them
 * by creation for streaming. instances_ holds counted references, but handles_ and the contexts'
 * member lists hold plain pointers, so a handle that goes away must pass through forgetHandle.
 * Context switches are advanced by update, called repeatedly.
 */
#include "core/entity/EntityMng.h"

#include "core/base/Errors.h"
#include "core/res/FileStreams.h"

#include <algorithm>

BASE_REGISTER_CLASS(EntityMng, "EntityMng", void)

using Base::formatString;
using Base::Errors::Simple;

namespace {

Base::RCRef<EntityMng>& processManager() {
    static Base::RCRef<EntityMng> manager;
    return manager;
}

// A script argument taken as a name: texts give their name, anything else the empty name.
Base::Name nameArgument(const Base::VariantList* arguments, size_t index) {
    // A missing argument counts as the empty name, so callers may ask for optional positions past
    // the end of the list.
    if (!arguments || index >= arguments->size()) return {};
    const Base::Variant& value = (*arguments)[index];
    if (value.tag() != Base::Variant::String && value.tag() != Base::Variant::NameText) return {};
    return value.toName();
}

// The records must be sorted by name. The result points into the vector, so it is good only until
// that vector is replaced.
template <class Record>
auto findByName(std::vector<Record>& records, const Base::Name& name) {
    auto position = std::lower_bound(
        records.begin(), records.end(), name,
        [](const Record& record, const Base::Name& value) { return record.name < value; });
    return position != records.end() && position->name == name ? &*position : nullptr;
}

}  // namespace

void EntityMng::bindScript(Base::ClassBinder<EntityMng>& binder) {
    binder.method<&EntityMng::create>("create");
    binder.method<&EntityMng::remove>("remove");
    binder.method<&EntityMng::enable>("enable");
    binder.method<&EntityMng::disable>("disable");
    binder.method<&EntityMng::state>("state");
    binder.method<&EntityMng::execCmds>("execCmds");
    binder.method<&EntityMng::activateCtx>("activateCtx");
    binder.method<&EntityMng::noEffect>("getActiveCtx");
    binder.method<&EntityMng::noEffect>("insertIntoCtx");
    binder.method<&EntityMng::noEffect>("removeFromCtx");
    binder.method<&EntityMng::noEffect>("newEntity");
}

EntityMng::~EntityMng() {
    reset();
}

EntityMng* EntityMng::instance() {
    return processManager().get();
}

// The streaming table is switched first, so it no longer points at the old manager when the
// assignment drops the reference to it.
void EntityMng::setInstance(Base::RCRef<EntityMng> manager) {
    Base::installEntityHandleTable(manager.get());
    processManager() = std::move(manager);
}

void EntityMng::load() {
    std::string path = entityDataPath();
    aifstream in;
    // Into memory: a pack may hold the file.
    if (!in.open(path, modeRead | modeInMemory))
        throw Simple(formatString("%s: the entity data cannot be opened", path.c_str()));
    load(in, path);
}

void EntityMng::load(aistream& in, const std::string& fileName) {
    // Parsing into a local comes before reset, since it may throw. reset must come before install,
    // because handles, slots and contexts point into the vectors that install replaces.
    EntityData data = readEntityData(in, fileName);
    reset();
    install(std::move(data));
}

void EntityMng::install(EntityData data) {
    data_ = std::move(data);
    // The slots take the sorted order of data_.slots, which findSlot relies on, and must be
    // complete before the contexts look theirs up.
    slots_.assign(data_.slots.size(), EntitySlot());
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].name = data_.slots[i];
        slots_[i].resources = resources_;
    }
    contexts_ = std::vector<EntityCtx>(data_.contexts.size());
    for (size_t i = 0; i < contexts_.size(); ++i) {
        contexts_[i].name = data_.contexts[i].name;
        // A slot name that the data does not list leaves null here, which activateCtx reports.
        // With the folder "sm2", a context "harbour" gets the pack name "sm2\harbour".
        contexts_[i].slot = findSlot(data_.contexts[i].slot);
        contexts_[i].packName = packFolder_ + "\\" + contexts_[i].name.c_str();
    }
}

void EntityMng::setPackFolder(std::string folder) {
    packFolder_ = std::move(folder);
}

void EntityMng::setResourceMgr(IResourceMgr* resources) {
    resources_ = resources;
    for (EntitySlot& slot : slots_) slot.resources = resources;
}

Base::RCRef<Base::Object> EntityMng::clone() const {
    Base::RCRef<EntityMng> copy(new EntityMng);
    copy->resources_ = resources_;
    copy->packFolder_ = packFolder_;
    // install reads the resource manager and the pack folder, so both are copied before it runs.
    copy->install(data_);
    return copy;
}

void EntityMng::update() {
    // A slot whose context failed to load throws out of this loop; the slots after it get their
    // turn at the next call.
    for (EntitySlot& slot : slots_)
        if (slot.busy) slot.update(false);
}

Base::RCRef<HEntity> EntityMng::find(const Base::Name& instance) const {
    auto position = instances_.find(instance);
    return position != instances_.end() ? position->second : nullptr;
}

bool EntityMng::runCmds(const Base::Name& list) {
    CommandList* found = findByName(data_.commandLists, list);
    if (!found) return false;
    // A list that runs itself, directly or through others, would never end.
    if (std::find(runningLists_.begin(), runningLists_.end(), found) != runningLists_.end()) {
        Base::writeDiagnostic(formatString(
            "Command list \"%s\" is already running: it is not run again from inside itself",
            list.c_str()));
        return false;
    }
    // Keeps the manager alive until the list ends, even if a command gives up the last other
    // reference to it. If list A runs B and B asks for A, runningLists_ holds A and B, and the
    // inner request returns false.
    Base::RCRef<EntityMng> self(this);
    runningLists_.push_back(found);
    try {
        execCommandList(*this, *found);
    } catch (...) {
        // Without this, a list that threw would count as running for good and be refused ever
        // after.
        runningLists_.pop_back();
        throw;
    }
    runningLists_.pop_back();
    return true;
}

void EntityMng::reset() {
    // No completion may reach a context from here on.
    for (EntityCtx& context : contexts_) context.cancelRequest();
    for (EntityCtx& context : contexts_) {
        if (context.state <= EntityCtx::MembersExist) continue;
        context.state = EntityCtx::MembersExist;
        // Walks a copy, because a handle may change the member list while it reacts; isMember
        // skips those that have left since the copy was made.
        for (HEntity* handle : std::vector<HEntity*>(context.members))
            if (context.isMember(handle)) handle->setContextActive(false);
    }
    // By index: a handle torn down meanwhile has left a null place.
    for (size_t i = 0; i < handles_.size(); ++i) {
        HEntity* handle = handles_[i];
        if (!handle || !handle->isLive() || !handle->has(HEntity::running)) continue;
        // The flag goes down before disable runs, and the counted reference keeps the entity alive
        // through the call.
        handle->setFlag(HEntity::running, false);
        if (Base::RCRef<Entity> entity = handle->entity_) entity->disable();
    }
    // Newest first, the reverse of creation. The held reference keeps the handle from being
    // destroyed in the middle of its own clear.
    for (size_t i = handles_.size(); i-- > 0;) {
        if (!handles_[i]) continue;
        Base::RCRef<HEntity> held(handles_[i]);
        held->clear();
    }
    // The names move to a local map so that instances_ is already empty when the last references
    // drop and handles are destroyed. A moved-from map has no promised content, hence the explicit
    // clear.
    std::map<Base::Name, Base::RCRef<HEntity>> names = std::move(instances_);
    instances_.clear();
    names.clear();
    // liveHandles_ is not zeroed: handles still referenced from elsewhere stay counted until
    // forgetHandle sees them.
    handles_.clear();
    for (EntityCtx& context : contexts_) {
        context.release();
        context.members.clear();
    }
    for (EntitySlot& slot : slots_) {
        slot.busy = false;
        slot.active = slot.standby = slot.targetActive = slot.targetStandby = nullptr;
    }
}

const EntityType* EntityMng::findType(const Base::Name& name) const {
    auto position = std::lower_bound(
        data_.types.begin(), data_.types.end(), name,
        [](const EntityType& type, const Base::Name& value) { return type.name < value; });
    return position != data_.types.end() && position->name == name ? &*position : nullptr;
}

EntitySlot* EntityMng::findSlot(const Base::Name& name) {
    return findByName(slots_, name);
}

EntityCtx* EntityMng::findCtx(const Base::Name& name) {
    return findByName(contexts_, name);
}

uint32_t EntityMng::slotIndex(const EntitySlot* slot) const {
    if (!slot || slot < slots_.data() || slot >= slots_.data() + slots_.size())
        return HEntity::noSlot;
    return uint32_t(slot - slots_.data());
}

EntitySlot* EntityMng::slotAt(uint32_t index) {
    return index < slots_.size() ? &slots_[index] : nullptr;
}

// Places are not reused. After handles at 0, 1 and 2, forgetting the one at 1 leaves null there,
// and the next handle gets 3, with size() 4 and 3 live.
void EntityMng::addHandle(HEntity* handle) {
    handle->tableIndex_ = int32_t(handles_.size());
    handles_.push_back(handle);
    ++liveHandles_;
}

void EntityMng::forgetHandle(HEntity* handle) {
    size_t index = size_t(handle->tableIndex_);
    // A handle that outlived a reset carries an index from the old table. The comparison keeps it
    // from clearing a place that now belongs to another handle.
    if (index < handles_.size() && handles_[index] == handle) handles_[index] = nullptr;
    --liveHandles_;
    for (EntityCtx& context : contexts_) context.removeMember(handle);
}

// The index must lie in 0 .. size() - 1; the place of a torn-down handle gives a null reference.
Base::RCRef<> EntityMng::handleAt(int32_t index) const {
    return Base::RCRef<>(handles_[size_t(index)]);
}

int32_t EntityMng::indexOf(const Base::RCObject& handle) const {
    auto* entityHandle = dynamic_cast<const HEntity*>(&handle);
    if (!entityHandle) throw Simple("An entity reference that is not a handle cannot be written");
    return entityHandle->tableIndex_;
}

HEntity* EntityMng::findForScript(const Base::VariantList* arguments, const char* method) const {
    Base::Name name = nameArgument(arguments, 0);
    auto position = instances_.find(name);
    if (position == instances_.end()) {
        Base::writeDiagnostic(
            formatString("EntityMng \"%s\": no instance named \"%s\"", method, name.c_str()));
        return nullptr;
    }
    return position->second.get();
}

// Arguments: type name, instance name or empty, state names..., wanted flag (the first int from
// position 2 on), slot name, context names...
void EntityMng::create(Base::VariantList* arguments, Base::Variant* result) {
    size_t count = arguments ? arguments->size() : 0;
    // For ("Guard", "g1", "idle", 1, "yard", "night") flag becomes 3: the state is argument 2, the
    // slot argument 4, and contexts start at 5.
    size_t flag = 2;
    while (flag < count && (*arguments)[flag].tag() != Base::Variant::Int) ++flag;
    Base::Name typeName = nameArgument(arguments, 0);
    // This also catches a null or short list. Past it, count is at least 3, so arguments 0 and 1
    // can be read directly.
    if (flag >= count) {
        Base::writeDiagnostic(
            formatString("EntityMng \"create\" of \"%s\": no wanted flag", typeName.c_str()));
        return;
    }

    Base::RCRef<HEntity> handle(new HEntity(typeName, findSlot(nameArgument(arguments, flag + 1))));
    if (!(*arguments)[1].isEmpty()) {
        Base::Name instance = nameArgument(arguments, 1);
        // A name already in use stays with its first handle; the new one is still created and
        // returned, but cannot be found by that name.
        if (!instance.empty()) instances_.try_emplace(instance, handle);
    }
    // States are applied before setWanted, so they are in place if that call makes the entity
    // live.
    for (size_t i = 2; i < flag; ++i) handle->applyState(nameArgument(arguments, i));
    for (size_t i = flag + 2; i < count; ++i)
        if (EntityCtx* context = findCtx(nameArgument(arguments, i)))
            context->insertMember(handle.get());
    if ((*arguments)[flag].asInt() != 0) {
        // setWanted need not make the handle live, so setActive follows only when this very call
        // did.
        bool wasLive = handle->isLive();
        handle->setWanted(true);
        if (!wasLive && handle->isLive()) handle->setActive(3);
    }
    if (result) result->setObject(Base::RCRef<>(handle.get()));
}

void EntityMng::remove(Base::VariantList* arguments, Base::Variant*) {
    auto position = instances_.find(nameArgument(arguments, 0));
    if (position == instances_.end()) return;
    // The reference is taken out before the erase, so the handle is released on return, when the
    // map no longer holds its entry. It lives on if something else refers to it.
    Base::RCRef<HEntity> handle = std::move(position->second);
    instances_.erase(position);
}

void EntityMng::enable(Base::VariantList* arguments, Base::Variant*) {
    HEntity* handle = findForScript(arguments, "enable");
    if (!handle) return;
    bool wasLive = handle->isLive();
    handle->setWanted(true);
    if (!wasLive && handle->isLive()) handle->setActive(3);
}

void EntityMng::disable(Base::VariantList* arguments, Base::Variant*) {
    HEntity* handle = findForScript(arguments, "disable");
    if (!handle) return;
    bool wasLive = handle->isLive();
    handle->setWanted(false);
    if (wasLive && !handle->isLive()) handle->setActive(0);
}

void EntityMng::state(Base::VariantList* arguments, Base::Variant*) {
    HEntity* handle = findForScript(arguments, "state");
    if (!handle) return;
    // Null arguments give the empty name, which create does not register, so they end at the check
    // above. The states are gathered first and then taken up by one applyPendingState.
    for (size_t i = 1; i < arguments->size(); ++i) handle->applyState(nameArgument(arguments, i));
    handle->applyPendingState();
}

void EntityMng::execCmds(Base::VariantList* arguments, Base::Variant*) {
    runCmds(nameArgument(arguments, 0));
}

void EntityMng::activateCtx(Base::VariantList* arguments, Base::Variant*) {
    Base::Name name = nameArgument(arguments, 0);
    EntityCtx* context = findCtx(name);
    const char* problem = !context         ? "no context of that name"
                          : !context->slot ? "the context has no slot"
                                           : nullptr;
    if (problem) {
        Base::writeDiagnostic(
            formatString("EntityMng \"activateCtx\" of \"%s\": %s", name.c_str(), problem));
        return;
    }
    context->request();
    context->finish();
}
