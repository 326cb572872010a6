#pragma once

#include "core/base/Errors.h"
#include "core/base/Name.h"
#include "core/base/ParamNode.h"
#include "core/base/ParamTable.h"
#include "core/base/Variant.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// Table entries of the car parts, made from the member they set: a float or int32 field takes one
// value, an array field one value per element.
namespace CarParams {

template <class Member>
struct MemberOf;

template <class Part, class Field>
struct MemberOf<Field Part::*> {
    using PartType = Part;
    using FieldType = Field;
};

// Trees come from data: an int may set a float and a float an int; anything else is refused.
template <class Number>
Number numberFrom(const Base::Variant& value) {
    if (value.tag() == Base::Variant::Int) return Number(value.asInt());
    if (value.tag() != Base::Variant::Float)
        throw Base::Errors::Simple(Base::formatString(
            "A car parameter takes a number, not a value of tag %u", value.tag()));
    float real = value.asFloat();
    if constexpr (std::is_integral_v<Number>) {
        if (!(std::fabs(real) < 2147483648.0f))
            throw Base::Errors::Simple(
                Base::formatString("A car parameter takes a whole number, not %g", double(real)));
    }
    return Number(real);
}

template <auto member>
ParamDesc param(const char* name, float defaultValue = 0) {
    using Part = typename MemberOf<decltype(member)>::PartType;
    using Field = typename MemberOf<decltype(member)>::FieldType;
    using Number = std::remove_extent_t<Field>;
    static_assert(std::is_same_v<Number, float> || std::is_same_v<Number, int32_t>);
    constexpr int32_t count = std::is_array_v<Field> ? int32_t(std::extent_v<Field>) : 1;

    ParamDesc::Setter setter = [](ParamNode& node, const Base::Variant& value, int32_t index) {
        Part& part = static_cast<Part&>(node);
        if constexpr (std::is_array_v<Field>) {
            // A tree may give more values than the field holds; the rest are dropped.
            if (index >= 0 && index < count) (part.*member)[index] = numberFrom<Number>(value);
        } else {
            part.*member = numberFrom<Number>(value);
        }
    };
    Base::Variant initial = std::is_same_v<Number, float> ? Base::floatValue(defaultValue)
                                                          : Base::intValue(int32_t(defaultValue));
    return {Base::Name(name), setter, count, initial};
}

template <auto member>
ChildDesc child(const char* name) {
    using Part = typename MemberOf<decltype(member)>::PartType;
    return {Base::Name(name),
            [](ParamNode& node) -> ParamNode* { return &(static_cast<Part&>(node).*member); }};
}

}  // namespace CarParams
