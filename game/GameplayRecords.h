#pragma once

#include <string>

#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/Entity.h"

// Reads a count, then that many records through read(in, index). A count the stream cannot hold
// (records of at least smallestRecord bytes) or an error inside a record throws
// Base::Errors::Simple beginning with where and naming the record.
template <typename Read>
void readGameplayRecords(aistream& in, const std::string& where, int32_t smallestRecord,
                         Read read) {
    int32_t count = 0;
    try {
        count = readInt32(in);
        checkCountFits(in, count, smallestRecord, "records");
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple(where + ": " + error.message());
    }
    for (int32_t index = 0; index < count; ++index) {
        try {
            read(in, index);
        } catch (const Base::Errors::Unknown& error) {
            throw Base::Errors::Simple(where + ": record " + std::to_string(index + 1) + " of " +
                                       std::to_string(count) + ": " + error.message());
        }
    }
}

// How an error names an entity's property: its type, or its class when it has none, and the
// property.
std::string gameplayPropertyLabel(const Entity& entity, const char* property);
