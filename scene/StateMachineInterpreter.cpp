/*
 * Runs the guard and action programs of state diagrams on a stack of variants. runProgram decodes
 * the words in order; an instruction pushes a value, or works on the operands at the top, so the
 * program must have pushed enough of them first. Properties and methods are looked up by name
 * through the class info, and a name the class lacks is reported and yields an empty value instead
 * of stopping the run. Variables are written back through the context, while the stack lives for
 * one run.
 */
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "scene/StateMachine.h"
#include "scene/StateOpcodes.h"

#include <bit>
#include <compare>
#include <cstring>
#include <iterator>

using Base::formatString;
using Base::Variant;
using Base::VariantList;

namespace {

// Truth is read from the low 8 bits whatever the tag, so a word of 256 (0x100) counts as false and
// 257 as true.
uint8_t lowByte(const Variant& value) {
    return uint8_t(value.word() & 0xff);
}

// Values of one tag past the object tag are neither equal nor unequal.
bool comparable(const Variant& a, const Variant& b) {
    return a.tag() != b.tag() || a.tag() <= Variant::Object;
}

// Unordered when the tags differ or are not 1 to 5, and for a NaN.
std::partial_ordering order(const Variant& a, const Variant& b) {
    // Nothing is converted: Int 1 against Float 1.0 is unordered, and an unordered result fails
    // >=, <=, > and < alike.
    if (a.tag() != b.tag()) return std::partial_ordering::unordered;
    switch (a.tag()) {
        case Variant::Bool: return lowByte(a) <=> lowByte(b);
        case Variant::Int: return a.asInt() <=> b.asInt();
        case Variant::Float: return a.asFloat() <=> b.asFloat();
        case Variant::String:
        case Variant::NameText: return std::strcmp(a.asText(), b.asText()) <=> 0;
        default: return std::partial_ordering::unordered;
    }
}

// The operand pushed first is the left side: pushing 3, then 5, then Less asks 3 < 5. Unordered
// operands fail both Less and GreaterEqual, so negating one does not give the other.
bool compare(StateOp op, const Variant& second, const Variant& top) {
    switch (op) {
        case StateOp::Equal: return comparable(second, top) && second.equals(top);
        case StateOp::NotEqual: return comparable(second, top) && !second.equals(top);
        case StateOp::GreaterEqual: return order(second, top) >= 0;
        case StateOp::LessEqual: return order(second, top) <= 0;
        case StateOp::Greater: return order(second, top) > 0;
        default: return order(second, top) < 0;
    }
}

void reportMissing(const Base::Object& target, const char* what, const Base::Name& name) {
    Base::writeDiagnostic(formatString("StateMachine: %s has no %s \"%s\"",
                                       target.getClassInfo()->name().c_str(), what, name.c_str()));
}

// The live entity behind an entity operand: an object value holding a live handle.
Base::RCRef<Entity> liveEntity(const Variant& operand) {
    // The counted reference returned keeps the entity alive while its property or method is in
    // use, even if the operand's stack slot is overwritten.
    if (operand.tag() != Variant::Object) return nullptr;
    auto* handle = dynamic_cast<HEntity*>(operand.asObject());
    return handle && handle->isLive() ? handle->entity() : nullptr;
}

Variant readProperty(Base::Object& target, const Base::Name& name) {
    Variant value;
    if (const Base::PropertyInfo* property = target.getClassInfo()->findProperty(name))
        target.getProperty(*property, value);
    else
        reportMissing(target, "property", name);
    return value;
}

void writeProperty(Base::Object& target, const Base::Name& name, const Variant& value) {
    if (const Base::PropertyInfo* property = target.getClassInfo()->findProperty(name))
        target.setProperty(*property, value);
    else
        reportMissing(target, "property", name);
}

Variant callNamed(Base::Object& target, const Base::Name& name, VariantList& arguments) {
    Variant result;
    if (const Base::MethodInfo* method = target.getClassInfo()->findMethod(name))
        target.invoke(*method, &arguments, &result);
    else
        reportMissing(target, "method", name);
    return result;
}

void sendEvent(const Base::Name& className, const VariantList& arguments) {
    const Base::ClassInfo* info = Base::ClassRegistry::instance().find(className);
    Base::RCRef<Base::Event> event;
    // The kind is checked before createInstance, so an object of an unrelated class is not built
    // just to be dropped.
    if (info && info->isKindOf(Base::Event::staticClassInfo()))
        event = Base::dynamicRefCast<Base::Event>(info->createInstance());
    if (!event) {
        Base::writeDiagnostic(
            formatString("StateMachine: \"%s\" is not an event class that can "
                         "be made",
                         className.c_str()));
        return;
    }
    event->setArguments(arguments);
    Base::Event::send(event, nullptr);
}

// Moves the top values, in stack order, into an argument list.
VariantList takeArguments(VariantList& stack, uint32_t count) {
    // With the stack a, b, c and a count of 2 the list is b, c and a remains. The count must not
    // exceed the stack's size; 0 gives an empty list.
    auto first = stack.end() - std::ptrdiff_t(count);
    VariantList arguments(std::make_move_iterator(first), std::make_move_iterator(stack.end()));
    stack.erase(first, stack.end());
    return arguments;
}

Variant pop(VariantList& stack) {
    Variant top = std::move(stack.back());
    stack.pop_back();
    return top;
}

Variant objectValue(const Base::RCRef<>& object) {
    Variant value;
    value.setObject(object);
    return value;
}

}  // namespace

void StateMachine::runProgram(Variant* result, const StateProgram& program,
                              const ProgramContext& context) {
    VariantList stack;
    stack.reserve(8);
    for (size_t at = 0; at < program.size(); ++at) {
        // The word 0x0d000002 gives opcode 13 and operand 2, which loads variable 2.
        int32_t opcode = stateOpcodeOf(program[at]);
        uint32_t n = stateOperandOf(program[at]);
        // Stepping the index here keeps the second word from being decoded as an instruction on
        // the next pass.
        uint32_t w = hasSecondWord(opcode) ? program[++at] : 0;
        // Looked up on demand, since n is a name index for some instructions but a count or
        // variable index for others.
        auto name = [&]() -> const Base::Name& { return context.names[n]; };
        // There is no default case: a word with an unknown opcode is passed over and the stack
        // stays as it is.
        switch (StateOp op = StateOp(opcode)) {
            case StateOp::Or:
            case StateOp::And: {
                auto first = stack.end() - std::ptrdiff_t(n);
                // And starts from true and Or from false, so with n of 0 nothing is taken and that
                // start value is pushed.
                bool value = op == StateOp::And;
                for (auto it = first; it != stack.end(); ++it)
                    value = op == StateOp::Or ? value || lowByte(*it) : value && lowByte(*it);
                stack.erase(first, stack.end());
                stack.push_back(Base::boolValue(value));
                break;
            }
            case StateOp::Not: stack.back() = Base::boolValue(lowByte(stack.back()) == 0); break;
            case StateOp::Equal:
            case StateOp::NotEqual:
            case StateOp::GreaterEqual:
            case StateOp::LessEqual:
            case StateOp::Greater:
            case StateOp::Less: {
                Variant top = pop(stack);
                stack.back() = Base::boolValue(compare(op, stack.back(), top));
                break;
            }
            case StateOp::PushInt: stack.push_back(Base::intValue(int32_t(w))); break;
            case StateOp::PushFloat:
                stack.push_back(Base::floatValue(std::bit_cast<float>(w)));
                break;
            case StateOp::PushName: stack.push_back(Base::nameValue(name().c_str())); break;
            case StateOp::LoadVariable: stack.push_back(context.variables[n]); break;
            // The value stays on the stack as the result of the assignment.
            case StateOp::StoreVariable: context.variables[n] = stack.back(); break;
            case StateOp::GetProperty: {
                Base::RCRef<Entity> entity = liveEntity(stack.back());
                stack.back() = entity ? readProperty(*entity, name()) : Variant();
                break;
            }
            case StateOp::SetProperty: {
                // The entity lies just below the value. Removing it leaves the value on top, both
                // for writeProperty and as the instruction's result, even when no live entity is
                // found.
                Variant operand = std::move(stack[stack.size() - 2]);
                stack.erase(stack.end() - 2);
                if (Base::RCRef<Entity> entity = liveEntity(operand))
                    writeProperty(*entity, name(), stack.back());
                break;
            }
            case StateOp::FindEntity: {
                EntityMng* manager = EntityMng::instance();
                stack.push_back(objectValue(manager ? manager->find(name()) : nullptr));
                break;
            }
            case StateOp::GetEventProperty:
                stack.push_back(context.event ? readProperty(*context.event, name()) : Variant());
                break;
            case StateOp::CallManager: {
                VariantList arguments = takeArguments(stack, w);
                Base::RCRef<EntityMng> manager(EntityMng::instance());
                stack.push_back(manager ? callNamed(*manager, name(), arguments) : Variant());
                break;
            }
            case StateOp::CallEntity: {
                // The arguments lie above the entity, so they have to come off before pop can
                // reach it.
                VariantList arguments = takeArguments(stack, w);
                Base::RCRef<Entity> entity = liveEntity(pop(stack));
                // Without a live entity the arguments are dropped and an empty value is pushed, so
                // the stack depth is the same either way.
                stack.push_back(entity ? callNamed(*entity, name(), arguments) : Variant());
                break;
            }
            case StateOp::SendEvent:
                sendEvent(name(), takeArguments(stack, w));
                stack.emplace_back();
                break;
            case StateOp::Collapse:
                // Removes the n - 1 values below the top: a, b, c with n of 3 becomes c, and n of
                // 1 changes nothing. n must be at least 1.
                stack.erase(stack.end() - std::ptrdiff_t(n), stack.end() - 1);
                break;
            case StateOp::PushEmpty: stack.emplace_back(); break;
            case StateOp::PushTrue: stack.push_back(Base::boolValue(true)); break;
            case StateOp::PushFalse: stack.push_back(Base::boolValue(false)); break;
            case StateOp::PushBound: stack.push_back(objectValue(context.bound)); break;
        }
    }
    // The result is the bottom value of the stack, not the last one pushed. A caller that wants
    // just the effects passes null; an empty program gives an empty value.
    if (result) *result = stack.empty() ? Variant() : std::move(stack.front());
}
