/*
 * Drives an entity through its state diagram: handleEvent and complete pick transitions, fire
 * leaves and enters states, and guards and actions go through runProgram. Work started by init,
 * execute or receive runs inside settle, which marks the machine busy so that events and new
 * diagrams arriving meanwhile wait for the step to end. The configuration is a path of state
 * indices, and an empty one means the machine is not running. A restore needs init before load,
 * because taking over a diagram clears configuration and variables.
 */
#include "scene/StateMachine.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityType.h"
#include "core/entity/HEntity.h"
#include "scene/StateEvents.h"

BASE_REGISTER_CLASS(StateMachine, "StateMachine", Entity)

using Base::formatString;

namespace {

bool isHandle(const Base::RCObject* object) {
    return dynamic_cast<const HEntity*>(object) != nullptr;
}

// A transition whose exit count reaches past the outermost state never fires.
bool fitsAt(const Diagram::Transition& transition, size_t position) {
    // At position 1 up to 2 exits fit; 2 removes every active state. The cast relies on the
    // diagram check having refused negative counts.
    return size_t(transition.exitCount) <= position + 1;
}

}  // namespace

Base::RCRef<Base::Object> StateMachine::clone() const {
    // The diagram is shared, while configuration and variables are copied. Queued events and a
    // waiting replacement stay with the source.
    Base::RCRef<StateMachine> copy(new StateMachine);
    copy->diagram_ = diagram_;
    copy->configuration_ = configuration_;
    copy->variables_ = variables_;
    copy->bound_ = bound_;
    return copy;
}

std::string StateMachine::typeName() const {
    const EntityType* type = handle() ? handle()->type() : nullptr;
    return type ? type->name.c_str() : getClassInfo()->name().c_str();
}

void StateMachine::destroy() {
    bound_.reset();
}

void StateMachine::init(aistream& in, const Base::Name& parameter, int32_t reason) {
    static const Base::Name dyn("dyn");
    if (parameter != dyn) return;
    Base::RCRef<Diagram> diagram;
    try {
        diagram = Diagram::read(in);
    } catch (const Base::Errors::Unknown& error) {
        Base::writeDiagnostic(
            formatString("StateMachine \"%s\": bad diagram: %s", typeName().c_str(), error.what()));
    }
    // A failed read still replaces the old diagram, with null. If a program is running, the empty
    // step returns at once and the outer settle makes the switch.
    replacement_ = Replacement{diagram, reason};
    settle([] {});
}

void StateMachine::load(aistream& in) {
    int32_t count = readInt32(in);
    checkCountFits(in, count, 4, "active states");
    std::vector<int32_t> configuration(static_cast<size_t>(count));
    for (int32_t& state : configuration) state = readInt32(in);
    Base::VariantList variables;
    readValueVector(in, variables);
    Base::RCRef<HEntity> bound;
    readEntityRef(in, bound);

    // Members change only after the whole record is read, so a read that throws leaves the old
    // state in place.
    configuration_ = std::move(configuration);
    variables_ = std::move(variables);
    bound_ = bound;
    if (!diagram_) return;
    // The saved state must fit the diagram the machine read; what does not fit cannot run.
    variables_.resize(size_t(diagram_->variableCount));
    for (int32_t state : configuration_) {
        if (state < 0 || size_t(state) >= diagram_->states.size()) {
            Base::writeDiagnostic(formatString(
                "StateMachine \"%s\": saved state %d is not one of the diagram's %zu states",
                typeName().c_str(), state, diagram_->states.size()));
            // With no active state running() is false, so the machine idles until a new diagram
            // resets it.
            configuration_.clear();
            break;
        }
    }
}

void StateMachine::save(aostream& out) {
    writeInt32(out, int32_t(configuration_.size()));
    for (int32_t state : configuration_) writeInt32(out, state);
    // Works on a copy so that saving does not clear objects the running machine still uses.
    Base::VariantList variables = variables_;
    for (Base::Variant& value : variables)
        if (value.tag() == Base::Variant::Object && !isHandle(value.asObject())) value.clear();
    writeValueVector(out, variables);
    writeEntityRef(out, Base::dynamicRefCast<HEntity>(bound_));
}

void StateMachine::enable() {
    joinHostChannel(executeChannelName(), *this);
    subscribe(Base::Event::staticClassInfo());
}

void StateMachine::disable() {
    unsubscribe();
    leaveHostChannel(executeChannelName(), *this);
}

void StateMachine::execute() {
    if (running()) settle([this] { complete(); });
}

void StateMachine::receive(const Base::RCRef<Base::Event>& event) {
    if (busy_)
        queued_.push_back(event);
    else if (running())
        settle([&] { handleEvent(event); });
}

template <class Step>
void StateMachine::settle(Step step) {
    if (busy_) {
        step();
        return;
    }
    // A program may remove the machine's own entity; the machine stays until it is at rest.
    Base::RCRef<StateMachine> keep(this);
    busy_ = true;
    // Declared after keep, so it is destroyed first, while the machine is still held. As a
    // destructor it also clears the busy mark when a step throws; otherwise later events would
    // queue forever.
    struct AtRest {
        StateMachine& machine;
        ~AtRest() {
            machine.busy_ = false;
            machine.queued_.clear();
            machine.replacement_.reset();
        }
    } atRest{*this};
    step();
    for (;;) {
        // A new diagram goes before queued events, so those events are handled by the new one.
        if (replacement_) {
            Replacement replacement = std::move(*replacement_);
            // Emptied before the switch, because the "Enter" reactions run there may set another
            // replacement.
            replacement_.reset();
            replaceDiagram(replacement);
        } else if (!queued_.empty()) {
            Base::RCRef<Base::Event> event = std::move(queued_.front());
            queued_.pop_front();
            if (running()) handleEvent(event);
        } else {
            break;
        }
    }
}

void StateMachine::replaceDiagram(const Replacement& replacement) {
    diagram_ = replacement.diagram;
    configuration_.clear();
    variables_.clear();
    // After a restore the configuration stays empty for load to fill, and no "Enter" reactions run
    // a second time.
    if (diagram_ && replacement.reason != Entity::Restored) reset();
}

void StateMachine::reset() {
    configuration_.assign(1, diagram_->initialState);
    variables_.assign(size_t(diagram_->variableCount), Base::Variant());
    runReactions(diagram_->initialState, EventEnter::staticClassInfo(), nullptr);
}

StateMachine::ProgramContext StateMachine::contextFor(const Base::RCRef<Base::Event>& event) {
    // Names and variables are passed by reference, so the diagram must not be swapped while a
    // program runs.
    return {diagram_->names, variables_, event, bound_};
}

bool StateMachine::holds(const StateProgram& guard, const Base::RCRef<Base::Event>& event) {
    if (guard.empty()) return true;
    Base::Variant result;
    runProgram(&result, guard, contextFor(event));
    // Only the low byte counts: a result of 256 fails, 257 passes.
    return (result.word() & 0xff) != 0;
}

void StateMachine::runReactions(int32_t state, const Base::ClassInfo* eventClass,
                                const Base::RCRef<Base::Event>& event) {
    for (const Diagram::Reaction& reaction :
         diagram_->states[size_t(state)].reactionsFor(eventClass))
        if (holds(reaction.guard, event)) runProgram(nullptr, reaction.action, contextFor(event));
}

void StateMachine::handleEvent(const Base::RCRef<Base::Event>& event) {
    // Matches the exact class; an entry for a base class does not see a derived event.
    const Base::ClassInfo* eventClass = event->getClassInfo();
    // Goes from the outermost state inwards, reactions before transitions. With states 0, 4, 7
    // active and a transition of 4 firing, 7 never reacts to the event.
    for (size_t position = 0; position < configuration_.size(); ++position) {
        int32_t state = configuration_[position];
        runReactions(state, eventClass, event);
        for (const Diagram::Transition& transition :
             diagram_->states[size_t(state)].transitionsFor(eventClass)) {
            if (fitsAt(transition, position) && holds(transition.guard, event)) {
                fire(transition, position, event);
                complete();
                return;
            }
        }
    }
    complete();
}

void StateMachine::complete() {
    int32_t fired = 0;
    while (!configuration_.empty()) {
        int32_t innermost = configuration_.back();
        const Diagram::State& state = diagram_->states[size_t(innermost)];
        // A final state without transitions simply ends: it is left and its parent becomes
        // innermost. These steps need no limit, since each shortens the configuration.
        if (state.kind == Diagram::Final && state.transitions.empty()) {
            runReactions(innermost, EventExit::staticClassInfo(), nullptr);
            configuration_.pop_back();
            continue;
        }
        Choice choice = chooseCompletion();
        if (!choice.transition) return;
        // Tested after a choice is made, so a diagram that comes to rest after exactly 1000
        // firings is not reported.
        if (fired == maxFiringsPerPass) {
            Base::writeDiagnostic(formatString(
                "StateMachine \"%s\": %d completion transitions in one pass; the rest waits for "
                "the next frame",
                typeName().c_str(), maxFiringsPerPass));
            return;
        }
        ++fired;
        fire(*choice.transition, choice.position, nullptr);
    }
}

StateMachine::Choice StateMachine::chooseCompletion() {
    size_t innermost = configuration_.size() - 1;
    auto first = diagram_->states[size_t(configuration_.back())].transitionsFor(nullptr);
    // The innermost state's leading unguarded completion goes ahead of all others, including
    // guarded ones of outer states.
    if (!first.empty() && first[0].guard.empty() && fitsAt(first[0], innermost))
        return {&first[0], innermost};
    for (size_t position = 0; position < configuration_.size(); ++position) {
        auto completions =
            diagram_->states[size_t(configuration_[position])].transitionsFor(nullptr);
        for (size_t i = 0; i < completions.size(); ++i) {
            const Diagram::Transition& transition = completions[i];
            // A leading unguarded completion of an outer state waits until the states inside it
            // have ended and it is innermost itself.
            if (i == 0 && transition.guard.empty()) continue;
            if (fitsAt(transition, position) && holds(transition.guard, nullptr))
                return {&transition, position};
        }
    }
    return {};
}

void StateMachine::fire(const Diagram::Transition& transition, size_t position,
                        const Base::RCRef<Base::Event>& event) {
    const Base::ClassInfo* exit = EventExit::staticClassInfo();
    const Base::ClassInfo* enter = EventEnter::staticClassInfo();
    // With 0, 4, 7, 9 active, position 2, exit count 2 and target 5, the exits run for 9, 7 and 4;
    // then 0 remains and 5 is added.
    for (size_t i = configuration_.size(); i-- > position + 1;)
        runReactions(configuration_[i], exit, nullptr);
    for (int32_t k = 0; k < transition.exitCount; ++k)
        runReactions(configuration_[position - size_t(k)], exit, nullptr);
    // The action runs between exits and entries, while the configuration still lists the states
    // being left.
    runProgram(nullptr, transition.action, contextFor(event));
    configuration_.resize(position + 1 - size_t(transition.exitCount));
    for (int32_t state : transition.target) {
        configuration_.push_back(state);
        runReactions(state, enter, nullptr);
    }
    if (configuration_.empty()) return;
    const Diagram::State& innermost = diagram_->states[size_t(configuration_.back())];
    // Also applies without targets: leaving a child so that its composite parent is innermost
    // enters the parent's initial substate again. Only one level is entered here.
    if (innermost.kind == Diagram::Composite) {
        configuration_.push_back(innermost.initialSubstate);
        runReactions(innermost.initialSubstate, enter, nullptr);
    }
}
