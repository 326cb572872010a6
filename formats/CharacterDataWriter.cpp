/*
 * Writes a character type as two strings, two floats and two integers, and the sound lists as a
 * count with the lists behind it. No field tags go out, so a reader depends on this exact order.
 */
#include "formats/CharacterDataWriter.h"

#include "core/base/StreamEncoders.h"

namespace Formats {

namespace {

void writeList(aostream& out, const PhraseListDesc& list) {
    writeString(out, list.name);
    writeInt32(out, int32_t(list.phrases.size()));
    for (const auto& [key, file] : list.phrases) {
        writeString(out, key);
        writeString(out, file);
    }
}

}  // namespace

void writeCharacterType(aostream& out, const CharacterTypeDesc& type) {
    writeString(out, type.figure);
    writeString(out, type.soundSet);
    writeFloat(out, type.timeScale);
    writeFloat(out, type.fareRate);
    writeInt32(out, type.minCarClass);
    writeInt32(out, type.playerFilter);
}

void writeCharSounds(aostream& out, const PhraseListDesc& shared,
                     const std::vector<PhraseListDesc>& sets) {
    // The shared list is counted too: two sets give a count of 3.
    writeInt32(out, int32_t(sets.size()) + 1);
    writeList(out, shared);
    for (const PhraseListDesc& set : sets) writeList(out, set);
}

}  // namespace Formats
