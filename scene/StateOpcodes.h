#pragma once

#include <cstdint>

// The instructions of the state diagrams' guard and action programs. A word holds the opcode in
// its top 8 bits and an operand in the low 24; the instructions marked "two words" take the
// following word as a second operand.
enum class StateOp : int32_t {
    Or = 1,   // n: the OR of the top n values
    And = 2,  // n: the AND of the top n values
    Not = 3,
    Equal = 4,
    NotEqual = 5,
    GreaterEqual = 6,
    LessEqual = 7,
    Greater = 8,
    Less = 9,
    PushInt = 10,           // two words: the integer
    PushFloat = 11,         // two words: the float's bits
    PushName = 12,          // name
    LoadVariable = 13,      // variable
    StoreVariable = 14,     // variable
    GetProperty = 15,       // name: of the entity popped
    SetProperty = 16,       // name: of the entity below the value
    FindEntity = 17,        // name: an instance of the entity manager
    GetEventProperty = 18,  // name
    CallManager = 19,       // name, two words: the argument count
    CallEntity = 20,        // name, two words: the argument count
    SendEvent = 21,         // name of the event class, two words: the argument count
    Collapse = 22,          // n: keeps the top of the top n values
    PushEmpty = 23,
    PushTrue = 24,
    PushFalse = 25,
    PushBound = 26,
};

constexpr int32_t firstStateOp = 1;
constexpr int32_t lastStateOp = 26;
constexpr uint32_t stateOperandMask = 0x00ffffff;

// Read as a signed word shifted right, so a word with its top bit set has no valid opcode.
constexpr int32_t stateOpcodeOf(uint32_t word) {
    return int32_t(word) >> 24;
}

constexpr uint32_t stateOperandOf(uint32_t word) {
    return word & stateOperandMask;
}

constexpr uint32_t stateWord(StateOp op, uint32_t operand = 0) {
    return uint32_t(op) << 24 | (operand & stateOperandMask);
}

constexpr bool hasSecondWord(int32_t opcode) {
    return opcode == int32_t(StateOp::PushInt) || opcode == int32_t(StateOp::PushFloat) ||
           (opcode >= int32_t(StateOp::CallManager) && opcode <= int32_t(StateOp::SendEvent));
}
