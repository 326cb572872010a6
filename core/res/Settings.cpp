/*
 * Keeps the settings as sections of keys, each key with a list of values, in two maps: sections_
 * is what the getters read, saved_ is what gets written to disk. Loading fills both from the file,
 * after which defaults for absent or wrongly typed keys go into sections_ alone. A value changed
 * through set goes into both. The typed getters look at the first value of a key and throw if it
 * is not of the kind asked for.
 */
#include "core/res/Settings.h"

#include "core/base/Errors.h"
#include "core/base/FileReplace.h"
#include "core/base/StreamEncoders.h"
#include "core/res/CompressFile.h"
#include "core/res/DefaultBindings.h"
#include "core/res/FileStreams.h"
#include "core/res/HostFile.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Base::Variant;

enum class Kind { Truth, Integer, Float, Text };

// Truth values and integers are stored as integers: readers test the whole payload word.
struct DefaultKey {
    // Of integer, real and text only the one that fits the kind is read; the others keep their
    // initial values.
    const char* section;
    const char* key;
    Kind kind;
    int32_t integer = 0;
    float real = 0;
    const char* text = "";
    // The default is the form of the game folder's packs rather than the integer.
    bool packForm = false;
};

// The kind given here is also the one a loaded value is checked against, so an entry must agree
// with the getter its readers call.
const DefaultKey defaultKeys[] = {
    {.section = "system", .key = "resourcePath", .kind = Kind::Text, .text = "."},
    {.section = "system", .key = "compressPack", .kind = Kind::Truth, .packForm = true},
    {.section = "system", .key = "mbPerSec", .kind = Kind::Float, .real = 8.0f},
    {.section = "system", .key = "titleName", .kind = Kind::Text, .text = "City Taxi"},
    {.section = "system", .key = "disableSysKeys", .kind = Kind::Truth, .integer = 0},
    {.section = "display", .key = "window", .kind = Kind::Truth, .integer = 1},
    {.section = "display", .key = "bpp32", .kind = Kind::Truth, .integer = 1},
    {.section = "display", .key = "width", .kind = Kind::Integer, .integer = 1024},
    {.section = "display", .key = "height", .kind = Kind::Integer, .integer = 768},
    {.section = "display", .key = "debugInfo", .kind = Kind::Truth, .integer = 0},
    {.section = "display", .key = "CAPS", .kind = Kind::Text, .text = "SM2"},
    {.section = "display", .key = "glow", .kind = Kind::Truth, .integer = 1},
    {.section = "detail", .key = "shadows_detail", .kind = Kind::Integer, .integer = 1},
    {.section = "detail", .key = "reflection_detail", .kind = Kind::Integer, .integer = 1},
    {.section = "detail", .key = "objects_lod", .kind = Kind::Integer, .integer = 150},
    {.section = "detail", .key = "location_lod", .kind = Kind::Integer, .integer = 1},
    {.section = "physics", .key = "frequency", .kind = Kind::Integer, .integer = 100},
    {.section = "sound", .key = "enabled", .kind = Kind::Truth, .integer = 0},
    {.section = "sound", .key = "sound_volume", .kind = Kind::Float, .real = 1.0f},
    {.section = "sound", .key = "music_volume", .kind = Kind::Float, .real = 1.0f},
    // The running pedestrian's distance to the car, every step, on the diagnostic stream.
    {.section = "system", .key = "traceApproach", .kind = Kind::Truth, .integer = 0},
};

// There is no conversion between kinds: an integer 8 stored for "mbPerSec" does not count as a
// float, and the default replaces it. Only a truth value may have either of two tags.
bool hasKind(const Variant& value, Kind kind) {
    switch (kind) {
        case Kind::Truth: return value.tag() == Variant::Bool || value.tag() == Variant::Int;
        case Kind::Integer: return value.tag() == Variant::Int;
        case Kind::Float: return value.tag() == Variant::Float;
        case Kind::Text: return value.tag() == Variant::String || value.tag() == Variant::NameText;
    }
    return false;
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Truth: return "a truth value";
        case Kind::Integer: return "an integer";
        case Kind::Float: return "a float";
        case Kind::Text: return "a string";
    }
    return "";
}

// Whether the packs of the game folder that holds the settings file are compressed, as its
// common start-up pack, which every start reads, shows: a folder without settings starts on
// the packs it has, in whichever form they were written.
int32_t packsCompressed(const std::string& settingsPath) {
    // For a settings file in "game" this looks at "game/PC/startup.pak". An empty settings path
    // gives an empty folder, so the pack is then looked for from the working directory.
    const std::filesystem::path folder = std::filesystem::path(settingsPath).parent_path();
    return CompressFile::holdsPack((folder / "PC" / "startup.pak").string()) ? 1 : 0;
}

// Truth values and integers share one branch, since both are stored as integers; packForm matters
// only there.
Variant valueOf(const DefaultKey& entry, const std::string& settingsPath) {
    Variant value;
    switch (entry.kind) {
        case Kind::Truth:
        case Kind::Integer:
            value.setInt(entry.packForm ? packsCompressed(settingsPath) : entry.integer);
            break;
        case Kind::Float: value.setFloat(entry.real); break;
        case Kind::Text: value.setString(std::string(entry.text)); break;
    }
    return value;
}

std::string valueText(const Variant& value) {
    switch (value.tag()) {
        // Prints 8.0 as 8 and 0.5 as 0.5.
        case Variant::Float: return Base::formatString("%g", double(value.asFloat()));
        case Variant::String: return "\"" + std::string(value.asText()) + "\"";
        default: return std::to_string(value.asInt());
    }
}

// The reference points into the settings' own storage, so it must not be kept across a change of
// that key.
const Variant& firstValue(const Settings& settings, std::string_view section,
                          std::string_view key, Kind kind) {
    const Base::VariantList& values = settings.get(key, section);
    if (values.empty() || !hasKind(values.front(), kind))
        throw Base::Errors::Simple(Base::formatString(
            "Setting \"%.*s\"/\"%.*s\" is missing or not %s", int(section.size()),
            section.data(), int(key.size()), key.data(), kindName(kind)));
    return values.front();
}

// Each section and each key takes at least a length byte and a 32-bit count.
constexpr int32_t minEntryBytes = 5;

// The count is checked against the smallest size its entries can have, so a corrupt number is
// refused before the caller's loop starts: 1000 entries would need at least 5000 bytes.
int32_t readEntryCount(aistream& in, const char* what) {
    int32_t count = readInt32(in);
    if (count <= 0) return 0;  // a negative count reads as none
    checkCountFits(in, count, minEntryBytes, what);
    return count;
}

}  // namespace

Settings& Settings::instance() {
    // Pinned to the working directory at first use: saving at exit writes back to the same file
    // even if the directory has changed since.
    static Settings settings(std::filesystem::absolute("settings.bin").string());
    return settings;
}

// There are three outcomes: no file gives the defaults, ready to be saved; an unreadable file
// gives the defaults but is itself left alone; a readable file has only its gaps filled.
Settings::Settings(std::string path) : path_(std::move(path)) {
    aifstream in;
    if (!in.open(path_)) {
        Base::writeDiagnostic(path_ + " not found: using the default settings");
        applyDefaults(false);
        saved_ = sections_;  // saving creates a complete file
        setDefaultBindings(*this);
        return;
    }
    try {
        // Both maps are still empty if this throws, because readSections assigns them as its last
        // step; the defaults below therefore never mix with half a file.
        readSections(in);
    } catch (const Base::Errors::Unknown& error) {
        Base::writeDiagnostic(path_ + " is unreadable (" + error.message() +
                              "): using the default settings and keeping the file as it is");
        // Turns save() without a path into a no-op. Saving to a named path still works.
        keepFile_ = true;
        applyDefaults(false);
        setDefaultBindings(*this);
        return;
    }
    // The values filled in here do not reach saved_, so saving does not add them to the file
    // unless set is called for them.
    applyDefaults(true);
}

// Reads no settings file. The defaults are copied to saved_ as well, so that saving the result
// writes them all.
Settings Settings::defaults() {
    Settings settings;
    settings.applyDefaults(false);
    settings.saved_ = settings.sections_;
    setDefaultBindings(settings);
    return settings;
}

void Settings::applyDefaults(bool report) {
    for (const DefaultKey& entry : defaultKeys) {
        const Base::VariantList& values = get(entry.key, entry.section);
        // Only the first value is tested; when its kind is right, the whole list stays as loaded.
        if (!values.empty() && hasKind(values.front(), entry.kind)) continue;
        Variant value = valueOf(entry, path_);
        if (report)
            Base::writeDiagnostic(Base::formatString(
                "%s: \"%s\"/\"%s\" is missing or not %s; using %s", path_.c_str(),
                entry.section, entry.key, kindName(entry.kind), valueText(value).c_str()));
        // Replaces the entire list, further values included, by the single default.
        sections_[entry.section][entry.key] = {std::move(value)};
    }
}

// The key comes first here, while the typed getters take the section first. An unknown section or
// key gives one shared empty list, so the returned reference is valid in that case too.
const Base::VariantList& Settings::get(std::string_view key, std::string_view section) const {
    static const Base::VariantList none;
    auto keys = sections_.find(section);
    if (keys == sections_.end()) return none;
    auto values = keys->second.find(key);
    return values == keys->second.end() ? none : values->second;
}

// Counts in the order of the map and walks there from its beginning. An index out of range gives
// "", the same as an unknown section.
std::string Settings::keyAt(std::string_view section, int32_t index) const {
    auto keys = sections_.find(section);
    if (keys == sections_.end() || index < 0 || size_t(index) >= keys->second.size()) return {};
    return std::next(keys->second.begin(), index)->first;
}

std::string Settings::sectionAt(int32_t index) const {
    if (index < 0 || size_t(index) >= sections_.size()) return {};
    return std::next(sections_.begin(), index)->first;
}

int32_t Settings::getInt(std::string_view section, std::string_view key) const {
    return firstValue(*this, section, key, Kind::Integer).asInt();
}

float Settings::getFloat(std::string_view section, std::string_view key) const {
    return firstValue(*this, section, key, Kind::Float).asFloat();
}

bool Settings::getBool(std::string_view section, std::string_view key) const {
    const Variant& value = firstValue(*this, section, key, Kind::Truth);
    // An integer counts as true when it is anything but 0, so 2 is true as well.
    return value.tag() == Variant::Bool ? value.asBool() : value.word() != 0;
}

std::string Settings::getString(std::string_view section, std::string_view key) const {
    return firstValue(*this, section, key, Kind::Text).asText();
}

void Settings::set(const std::string& section, const std::string& key, Base::VariantList values) {
    // Copied here first, because the next line moves the values away.
    saved_[section][key] = values;
    sections_[section][key] = std::move(values);
}

void Settings::save() const {
    // Comes before the path test, so settings that must keep their file return quietly instead of
    // throwing.
    if (keepFile_) return;
    if (path_.empty()) throw Base::Errors::Simple("Settings: no file to save to");
    save(path_);
}

void Settings::save(const std::string& path) const {
    // Everything is encoded before the file is opened, so a value that cannot be written leaves
    // the old file whole.
    aocstream counter;
    // The first pass only counts the bytes, so that the buffer can be made exactly as long as the
    // second pass needs. Both passes must write the same, which holds as nothing changes saved_
    // between them.
    writeSections(counter);
    std::vector<uint8_t> bytes(size_t(counter.tell()));
    aomstream memory(bytes.data(), int32_t(bytes.size()));
    writeSections(memory);

    // Written beside it and renamed over it: a reader never sees a half-written file, and a
    // failed write leaves the old one.
    const std::string host = hostPath(path);
    const std::optional<Base::FileReplaceFailure> failure = Base::replaceFile(
        host, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!failure) return;
    const std::string& temporary = failure->temporary;
    // The message names the file the failed step concerned: the temporary one for creating and
    // writing, both for the rename.
    switch (failure->step) {
    case Base::FileReplaceFailure::Step::create:
        throw Base::Errors::Simple("Cannot open " + temporary + " for writing");
    case Base::FileReplaceFailure::Step::write:
        throw Base::Errors::Simple("Cannot write " + temporary);
    case Base::FileReplaceFailure::Step::rename:
        throw Base::Errors::Simple("Cannot replace " + path + " by " + temporary);
    }
}

void Settings::readSections(aistream& in) {
    // Filled locally and assigned at the end, so an error on the way leaves the settings
    // untouched.
    Sections sections;
    for (int32_t count = readEntryCount(in, "settings sections"); count > 0; --count) {
        std::string name = readString(in);
        // Read before the name is checked for repetition, since the stream has to move past the
        // keys even when the section is then dropped.
        Keys keys = readKeys(in);
        sections.try_emplace(std::move(name), std::move(keys));  // a repeated name keeps the first
    }
    // Bytes left over mean the values were misread, for one a tag of no kind read without its
    // payload.
    if (in.tell() < in.size())
        throw Base::Errors::Simple(Base::formatString("%d bytes follow the last section",
                                                      in.size() - in.tell()));
    // The two maps start out equal; they differ once defaults are filled in.
    saved_ = sections;
    sections_ = std::move(sections);
}

Settings::Keys Settings::readKeys(aistream& in) {
    Keys keys;
    for (int32_t count = readEntryCount(in, "settings keys"); count > 0; --count) {
        std::string name = readString(in);
        Base::VariantList values;
        readValueVector(in, values);
        // As with sections, a repeated key keeps its first values.
        keys.try_emplace(std::move(name), std::move(values));
    }
    return keys;
}

// Writes saved_ rather than sections_, in the layout readSections expects: a count, then each name
// followed by its keys.
void Settings::writeSections(aostream& out) const {
    writeInt32(out, int32_t(saved_.size()));
    for (const auto& [name, keys] : saved_) {
        writeString(out, name);
        writeKeys(out, keys);
    }
}

// The counterpart of readKeys; a change to the layout has to be made in both.
void Settings::writeKeys(aostream& out, const Keys& keys) {
    writeInt32(out, int32_t(keys.size()));
    for (const auto& [name, values] : keys) {
        writeString(out, name);
        writeValueVector(out, values);
    }
}
