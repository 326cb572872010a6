/*
 * Turns a state diagram described by name into words and indices, and writes the result to a
 * stream. The Asm functions build single instructions, which a StateAssembler encodes, resolving
 * variables by their position and collecting the other names into a table. One assembler serves
 * all guards and actions of a diagram, so its programs share that table. The stored form that
 * comes out is plain data, which the writer puts out state by state, with the name table at the
 * end.
 */
#include "formats/StateDiagramWriter.h"

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"

#include <algorithm>
#include <bit>

namespace Formats {

namespace Asm {

namespace {

StateInstruction plain(StateOp op) {
    return {op, 0, {}, {}};
}

// The number goes into count, which assemble packs into the same word as the opcode.
StateInstruction counted(StateOp op, uint32_t n) {
    return {op, n, {}, {}};
}

StateInstruction named(StateOp op, const std::string& name) {
    return {op, 0, name, {}};
}

// The name already takes the operand of the first word, so the count has to travel in a second
// word.
StateInstruction namedWithCount(StateOp op, const std::string& name, uint32_t count) {
    return {op, 0, name, count};
}

}  // namespace

StateInstruction anyOf(uint32_t n) {
    return counted(StateOp::Or, n);
}

StateInstruction allOf(uint32_t n) {
    return counted(StateOp::And, n);
}

StateInstruction negate() {
    return plain(StateOp::Not);
}

StateInstruction equal() {
    return plain(StateOp::Equal);
}

StateInstruction notEqual() {
    return plain(StateOp::NotEqual);
}

StateInstruction greaterEqual() {
    return plain(StateOp::GreaterEqual);
}

StateInstruction lessEqual() {
    return plain(StateOp::LessEqual);
}

StateInstruction greater() {
    return plain(StateOp::Greater);
}

StateInstruction less() {
    return plain(StateOp::Less);
}

// The value fills a second word of its own. A negative value keeps its two's complement bits, so
// -1 becomes 0xFFFFFFFF.
StateInstruction pushInt(int32_t value) {
    return {StateOp::PushInt, 0, {}, uint32_t(value)};
}

// The bits of the float are stored unchanged, not converted to an integer: 1.0f becomes
// 0x3F800000.
StateInstruction pushFloat(float value) {
    return {StateOp::PushFloat, 0, {}, std::bit_cast<uint32_t>(value)};
}

StateInstruction pushName(const std::string& name) {
    return named(StateOp::PushName, name);
}

StateInstruction load(const std::string& variable) {
    return named(StateOp::LoadVariable, variable);
}

StateInstruction store(const std::string& variable) {
    return named(StateOp::StoreVariable, variable);
}

StateInstruction getProperty(const std::string& property) {
    return named(StateOp::GetProperty, property);
}

StateInstruction setProperty(const std::string& property) {
    return named(StateOp::SetProperty, property);
}

StateInstruction findEntity(const std::string& instance) {
    return named(StateOp::FindEntity, instance);
}

StateInstruction getEventProperty(const std::string& property) {
    return named(StateOp::GetEventProperty, property);
}

StateInstruction callManager(const std::string& method, uint32_t argumentCount) {
    return namedWithCount(StateOp::CallManager, method, argumentCount);
}

StateInstruction callEntity(const std::string& method, uint32_t argumentCount) {
    return namedWithCount(StateOp::CallEntity, method, argumentCount);
}

StateInstruction sendEvent(const std::string& eventClass, uint32_t argumentCount) {
    return namedWithCount(StateOp::SendEvent, eventClass, argumentCount);
}

StateInstruction collapse(uint32_t n) {
    return counted(StateOp::Collapse, n);
}

StateInstruction pushEmpty() {
    return plain(StateOp::PushEmpty);
}

StateInstruction pushTrue() {
    return plain(StateOp::PushTrue);
}

StateInstruction pushFalse() {
    return plain(StateOp::PushFalse);
}

StateInstruction pushBound() {
    return plain(StateOp::PushBound);
}

}  // namespace Asm

StateAssembler::StateAssembler(std::vector<std::string> variables)
    : variables_(std::move(variables)) {
}

// Encodes the instructions in order, one word each, or two when second is set. The name table
// carries over from call to call, so a name met in an earlier program gets the same index in this
// one.
std::vector<uint32_t> StateAssembler::assemble(const StateCode& code) {
    std::vector<uint32_t> words;
    for (const StateInstruction& instruction : code) {
        // count is the operand unless the opcode takes a name or variable; the cases below then
        // replace it with an index.
        uint32_t operand = instruction.count;
        switch (instruction.op) {
            case StateOp::LoadVariable:
            case StateOp::StoreVariable: operand = variableIndex(instruction.name); break;
            case StateOp::PushName:
            case StateOp::GetProperty:
            case StateOp::SetProperty:
            case StateOp::FindEntity:
            case StateOp::GetEventProperty:
            case StateOp::CallManager:
            case StateOp::CallEntity:
            case StateOp::SendEvent: operand = nameIndex(instruction.name); break;
            default: break;
        }
        words.push_back(stateWord(instruction.op, operand));
        // The test is for presence, not for a nonzero value: pushInt(0) still needs its second
        // word, or the next instruction would stand in its place.
        if (instruction.second) words.push_back(*instruction.second);
    }
    return words;
}

// Proposes the next free index, which try_emplace uses only for a new name. From an empty table,
// "A", "B", "A" give 0, 1, 0. Adding to names_ only on insertion keeps the indices in the map
// equal to the positions in names_.
uint32_t StateAssembler::nameIndex(const std::string& name) {
    auto [position, added] = nameIndices_.try_emplace(name, uint32_t(names_.size()));
    if (added) names_.push_back(name);
    return position->second;
}

// The index is the position in the list given to the constructor, so reordering the variables
// changes the assembled words. Unlike names, variables are never added on use.
uint32_t StateAssembler::variableIndex(const std::string& variable) const {
    auto position = std::find(variables_.begin(), variables_.end(), variable);
    if (position == variables_.end())
        throw Base::Errors::Simple("The diagram has no variable \"" + variable + "\"");
    return uint32_t(position - variables_.begin());
}

namespace {

// Gives the position of the first state with this name; a later state of the same name cannot be
// reached through it.
int32_t stateIndex(const StateDiagramDesc& diagram, const std::string& name) {
    auto position = std::find_if(diagram.states.begin(), diagram.states.end(),
                                 [&](const StateDesc& state) { return state.name == name; });
    if (position == diagram.states.end())
        throw Base::Errors::Simple("The diagram has no state \"" + name + "\"");
    return int32_t(position - diagram.states.begin());
}

// The length counts words, not instructions: a program of a single pushInt is written with length
// 2.
void writeProgram(aostream& out, const std::vector<uint32_t>& program) {
    writeInt32(out, int32_t(program.size()));
    for (uint32_t word : program) writeUInt32(out, word);
}

}  // namespace

// States refer to each other by position, so the output keeps the order of the description. Names
// are looked up in the description, which is complete from the start, so a transition may target a
// state further down the list.
StateDiagramData assembleStateDiagram(const StateDiagramDesc& diagram) {
    StateAssembler assembler(diagram.variables);
    StateDiagramData data;
    for (const StateDesc& state : diagram.states) {
        StateData& stored = data.states.emplace_back();
        stored.kind = state.kind;
        // An empty name means there is no substate to look up, and the field keeps its default of
        // 0.
        if (!state.initialSubstate.empty())
            stored.initialSubstate = stateIndex(diagram, state.initialSubstate);
        for (const StateTransitionDesc& transition : state.transitions) {
            StateTransitionData& out = stored.transitions.emplace_back();
            out.exitCount = transition.exitCount;
            for (const std::string& target : transition.target)
                out.target.push_back(stateIndex(diagram, target));
            out.event = transition.event;
            out.guard = assembler.assemble(transition.guard);
            out.action = assembler.assemble(transition.action);
        }
        for (const StateReactionDesc& reaction : state.reactions)
            stored.reactions.push_back({reaction.event, assembler.assemble(reaction.guard),
                                        assembler.assemble(reaction.action)});
    }
    // Looked up unconditionally, so a diagram without states throws here.
    data.initialState = stateIndex(diagram, diagram.initialState);
    data.variableCount = int32_t(diagram.variables.size());
    // Copied last, since the table is complete only once every guard and action has been
    // assembled.
    data.names = assembler.names();
    return data;
}

// Each list is preceded by its count, as the entries vary in length. The unused field is written
// as well, because leaving it out would shift everything after it by four bytes.
void writeStateDiagram(aostream& out, const StateDiagramData& diagram) {
    writeInt32(out, int32_t(diagram.states.size()));
    for (const StateData& state : diagram.states) {
        writeInt32(out, state.kind);
        writeInt32(out, state.unused);
        writeInt32(out, state.initialSubstate);
        writeInt32(out, int32_t(state.transitions.size()));
        for (const StateTransitionData& transition : state.transitions) {
            writeInt32(out, transition.exitCount);
            writeInt32(out, int32_t(transition.target.size()));
            for (int32_t index : transition.target) writeInt32(out, index);
            writeString(out, transition.event);
            writeProgram(out, transition.guard);
            writeProgram(out, transition.action);
        }
        writeInt32(out, int32_t(state.reactions.size()));
        for (const StateReactionData& reaction : state.reactions) {
            writeString(out, reaction.event);
            writeProgram(out, reaction.guard);
            writeProgram(out, reaction.action);
        }
    }
    writeInt32(out, diagram.initialState);
    writeInt32(out, diagram.variableCount);
    writeInt32(out, int32_t(diagram.names.size()));
    for (const std::string& name : diagram.names) writeString(out, name);
}

// The description is assembled in full before the first byte goes out, so an unknown state or
// variable throws while the stream is still untouched.
void writeStateDiagram(aostream& out, const StateDiagramDesc& diagram) {
    writeStateDiagram(out, assembleStateDiagram(diagram));
}

}  // namespace Formats
