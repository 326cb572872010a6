#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The slots' files: slots 0 to 7, the last also the autosave.
constexpr int32_t saveSlotCount = 8;
constexpr int32_t autosaveSlot = 7;

// The data path of a slot's file, "save\player3.asg".
std::string saveSlotPath(int32_t slot);

// The text of a slot's file, or nothing when the slot has none. A file that cannot be read, or
// is larger than any save can be, throws Base::Errors::Simple.
std::optional<std::string> readSaveFile(int32_t slot);

// Replaces the slot's file by the text so that no failure leaves it half written: the text goes
// to this process's temporary file beside it, reaches the disk and is renamed over it. The
// "save" folder is made when missing. A failure throws Base::Errors::Simple naming the file and the system's
// error, and leaves the old file as it was.
void writeSaveFile(int32_t slot, std::string_view text);
