/*
 * Turns a stream into a state diagram and checks it before handing it out. Diagram::read fills the
 * states, then the initial state, the variable count and the names, and sorts the entries of each
 * state by event class so that lookups can use a binary search. The check comes last and walks
 * from states through transitions and reactions down to single instruction words, following the
 * stack depth. Faults are thrown, and within adds the place at each level on the way out.
 */
#include "scene/StateDiagram.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "scene/StateOpcodes.h"

#include <algorithm>
#include <functional>
#include <string>

using Base::formatString;
using Base::Errors::Simple;

namespace {

// The smallest stored forms, for checking counts against the bytes left.
constexpr int32_t minStateBytes = 5 * 4;
// Exit count, target count, one byte for the class name, and the word counts of guard and action:
// 17 bytes, so a count of 10 needs at least 170 bytes.
constexpr int32_t minTransitionBytes = 4 + 4 + 1 + 4 + 4;
constexpr int32_t minReactionBytes = 1 + 4 + 4;

// Runs a step of reading or checking; a fault it throws is passed on with the place in front.
template <class Step>
void within(const std::string& place, Step step) {
    // Nested calls build a path from the outside in, such as "state 2: transition 0: guard: word
    // 1: ...".
    try {
        step();
    } catch (const Base::Errors::Unknown& error) {
        throw Simple(place + ": " + error.message());
    }
}

// std::less gives a total order even for pointers to unrelated objects, which a plain < does not
// promise. The order can differ between runs; only the grouping of equal classes matters. The
// mixed overloads let equal_range compare an entry with a bare class.
struct ByClass {
    template <class Entry>
    bool operator()(const Entry& a, const Entry& b) const {
        return std::less<>()(a.eventClass, b.eventClass);
    }
    template <class Entry>
    bool operator()(const Entry& a, const Base::ClassInfo* b) const {
        return std::less<>()(a.eventClass, b);
    }
    template <class Entry>
    bool operator()(const Base::ClassInfo* a, const Entry& b) const {
        return std::less<>()(a, b.eventClass);
    }
};

// Needs entries already sorted by ByClass. The span points into the vector, so it lasts only until
// the vector changes; a class without entries gives an empty span.
template <class Entry>
std::span<const Entry> equalClasses(const std::vector<Entry>& entries,
                                    const Base::ClassInfo* eventClass) {
    auto [first, last] = std::equal_range(entries.begin(), entries.end(), eventClass, ByClass());
    return {first, last};
}

StateProgram readProgram(aistream& in) {
    int32_t count = readInt32(in);
    // Checked before the vector is sized, so a corrupt count cannot cause a huge allocation.
    checkCountFits(in, count, 4, "program words");
    StateProgram program(static_cast<size_t>(count));
    for (uint32_t& word : program) word = readUInt32(in);
    return program;
}

// The class named next in the stream; false for a name that no class is registered under.
bool readEventClass(aistream& in, const Base::ClassInfo*& eventClass) {
    std::string name = readString(in);
    // An empty name is valid and gives a null class, which marks a completion transition; only a
    // non-empty name that is not found counts as unknown.
    eventClass = name.empty() ? nullptr : Base::ClassRegistry::instance().find(Base::Name(name));
    return name.empty() || eventClass;
}

void readTransitions(aistream& in, Diagram::State& state) {
    int32_t count = readInt32(in);
    checkCountFits(in, count, minTransitionBytes, "transitions");
    for (int32_t i = 0; i < count; ++i) {
        Diagram::Transition transition;
        transition.exitCount = readInt32(in);
        int32_t depth = readInt32(in);
        checkCountFits(in, depth, 4, "target states");
        transition.target.resize(size_t(depth));
        for (int32_t& index : transition.target) index = readInt32(in);
        bool known = readEventClass(in, transition.eventClass);
        transition.guard = readProgram(in);
        transition.action = readProgram(in);
        // The entry is dropped only after its programs are read, since the stream must stand at
        // the next entry either way.
        if (known) state.transitions.push_back(std::move(transition));
    }
}

void readReactions(aistream& in, Diagram::State& state) {
    int32_t count = readInt32(in);
    checkCountFits(in, count, minReactionBytes, "reactions");
    for (int32_t i = 0; i < count; ++i) {
        Diagram::Reaction reaction;
        bool known = readEventClass(in, reaction.eventClass);
        reaction.guard = readProgram(in);
        reaction.action = readProgram(in);
        if (known) state.reactions.push_back(std::move(reaction));
    }
}

}  // namespace

std::span<const Diagram::Transition> Diagram::State::transitionsFor(
    const Base::ClassInfo* eventClass) const {
    return equalClasses(transitions, eventClass);
}

std::span<const Diagram::Reaction> Diagram::State::reactionsFor(
    const Base::ClassInfo* eventClass) const {
    return equalClasses(reactions, eventClass);
}

Base::RCRef<Diagram> Diagram::read(aistream& in) {
    Base::RCRef<Diagram> diagram(new Diagram);
    int32_t stateCount = readInt32(in);
    checkCountFits(in, stateCount, minStateBytes, "states");
    diagram->states.resize(size_t(stateCount));
    for (int32_t i = 0; i < stateCount; ++i) {
        State& state = diagram->states[size_t(i)];
        within(formatString("state %d", i), [&] {
            state.kind = readInt32(in);
            state.unused = readInt32(in);
            state.initialSubstate = readInt32(in);
            readTransitions(in, state);
            readReactions(in, state);
        });
        // The sort must be stable: among transitions of one class, the first in file order whose
        // guard holds is the one that fires.
        std::stable_sort(state.transitions.begin(), state.transitions.end(), ByClass());
        std::stable_sort(state.reactions.begin(), state.reactions.end(), ByClass());
    }
    diagram->initialState = readInt32(in);
    diagram->variableCount = readInt32(in);
    int32_t nameCount = readInt32(in);
    checkCountFits(in, nameCount, 1, "names");
    diagram->names.reserve(size_t(nameCount));
    for (int32_t i = 0; i < nameCount; ++i) diagram->names.push_back(readName(in));
    // Checking has to wait until here because targets may name later states, and programs refer to
    // the variable count and names that follow the states in the stream.
    diagram->check();
    return diagram;
}

void Diagram::check() const {
    checkIndex(initialState, "initial state");
    if (variableCount < 0 || variableCount > maxVariables)
        throw Simple(
            formatString("%d variables; a diagram holds 0 to %d", variableCount, maxVariables));
    for (size_t i = 0; i < states.size(); ++i)
        within(formatString("state %zu", i), [&] { checkState(states[i]); });
}

void Diagram::checkState(const State& state) const {
    // Other kinds do not use the initial substate, so whatever value they store is accepted.
    if (state.kind == Composite) checkIndex(state.initialSubstate, "initial substate");
    // The number in a message counts the kept, sorted entries, so it can differ from the position
    // in the file.
    for (size_t i = 0; i < state.transitions.size(); ++i) {
        const Transition& transition = state.transitions[i];
        within(formatString("transition %zu", i), [&] {
            // Only the lower bound is fixed here. The upper bound depends on how deep the state
            // lies in the active configuration, so the machine tests it before firing.
            if (transition.exitCount < 0)
                throw Simple(formatString("exit count %d", transition.exitCount));
            for (int32_t index : transition.target) checkIndex(index, "target");
            within("guard", [&] { checkProgram(transition.guard); });
            within("action", [&] { checkProgram(transition.action); });
        });
    }
    for (size_t i = 0; i < state.reactions.size(); ++i) {
        const Reaction& reaction = state.reactions[i];
        within(formatString("reaction %zu", i), [&] {
            within("guard", [&] { checkProgram(reaction.guard); });
            within("action", [&] { checkProgram(reaction.action); });
        });
    }
}

void Diagram::checkIndex(int32_t index, const char* what) const {
    if (index < 0 || size_t(index) >= states.size())
        throw Simple(
            formatString("%s %d is not one of the %zu states", what, index, states.size()));
}

// Programs are straight-line, so the stack depth before every instruction is known here. Every
// instruction leaves one value, so a guard that passes always gives a result.
void Diagram::checkProgram(const StateProgram& program) const {
    // 64 bits wide because an operand or second word can be any 32-bit value, and pops must not
    // wrap before the comparison with depth.
    int64_t depth = 0;
    for (size_t at = 0; at < program.size(); ++at) {
        // Reading a second word advances at, so the message keeps the position of the opcode
        // itself.
        size_t start = at;
        int32_t opcode = stateOpcodeOf(program[at]);
        uint32_t operand = stateOperandOf(program[at]);
        auto fault = [&](const std::string& what) {
            throw Simple(formatString("word %zu: opcode %d: ", start, opcode) + what);
        };
        if (opcode < firstStateOp || opcode > lastStateOp) fault("not defined");
        uint32_t second = 0;
        if (hasSecondWord(opcode)) {
            if (at + 1 >= program.size()) fault("its second word is missing");
            // Moving at here also keeps the loop from taking the second word for an instruction.
            second = program[++at];
        }
        auto name = [&] {
            if (operand >= names.size())
                fault(formatString("name %u is not one of the %zu names", operand, names.size()));
        };
        auto variable = [&] {
            if (operand >= uint32_t(variableCount))
                fault(formatString("variable %u is not one of the %d variables", operand,
                                   variableCount));
        };
        auto atLeastOne = [&] {
            if (operand == 0) fault("takes no values");
        };
        int64_t pops = 0;
        switch (StateOp(opcode)) {
            case StateOp::Or:
            case StateOp::And:
            case StateOp::Collapse:
                atLeastOne();
                pops = operand;
                break;
            case StateOp::Not: pops = 1; break;
            case StateOp::Equal:
            case StateOp::NotEqual:
            case StateOp::GreaterEqual:
            case StateOp::LessEqual:
            case StateOp::Greater:
            case StateOp::Less: pops = 2; break;
            case StateOp::PushName:
            case StateOp::FindEntity:
            case StateOp::GetEventProperty: name(); break;
            case StateOp::LoadVariable: variable(); break;
            case StateOp::StoreVariable:
                variable();
                pops = 1;
                break;
            case StateOp::GetProperty:
                name();
                pops = 1;
                break;
            case StateOp::SetProperty:
                name();
                pops = 2;
                break;
            case StateOp::CallManager:
            case StateOp::SendEvent:
                name();
                pops = second;
                break;
            case StateOp::CallEntity:
                name();
                // The cast comes before the addition: a second word of 4294967295 would otherwise
                // wrap to 0 pops and pass.
                pops = int64_t(second) + 1;
                break;
            // An opcode added to the valid range without a case of its own would be checked as
            // popping nothing.
            default: break;  // pushes only
        }
        if (pops > depth)
            fault(formatString("takes %lld values from a stack of %lld", (long long)pops,
                               (long long)depth));
        // Two pushes and an Equal give depths 1, 2 and 1; an Or over three values takes 3 to 1. As
        // pops never exceeds depth here, the result is at least 1.
        depth += 1 - pops;
    }
}
