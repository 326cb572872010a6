// Writes the seed corpus of every fuzz harness into <seeds>/<harness>/: the sample game folder's
// own files, as each harness takes them, and small crafted files at the edges of each format.
//   fuzz_seeds <sample game folder> <seeds folder>
#include "builder/SampleGameplay.h"
#include "builder/SampleHud.h"
#include "builder/SampleInterface.h"
#include "core/base/Matrix4.h"
#include "core/base/StreamEncoders.h"
#include "core/base/Vector3.h"
#include "core/entity/EntityType.h"
#include "core/res/FileLayer.h"
#include "core/res/HostFile.h"
#include "core/res/ResourceTypes.h"
#include "core/res/Settings.h"
#include "formats/BytesOut.h"
#include "formats/CharacterDataWriter.h"
#include "formats/EntityDataWriter.h"
#include "formats/GameCatalogWriter.h"
#include "formats/GameplayDataWriter.h"
#include "formats/OggVorbisWriter.h"
#include "formats/PackWriter.h"
#include "formats/SkinWriter.h"
#include "formats/ParamTreeWriter.h"
#include "formats/TechniqueWriter.h"
#include "formats/TrafficNetworkWriter.h"
#include "formats/WavWriter.h"
#include "fuzz/support/RenderEnvironment.h"
#include "fuzz/support/SaveSlotEnvironment.h"
#include "fuzz/support/ScratchFolder.h"
#include "fuzz/support/StageInput.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "render/IMAGE.h"
#include "render/MemoryImageService.h"
#include "render/RIMAGE.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

using Base::floatValue;
using Base::intValue;
using Base::nameValue;
using Base::stringValue;
using Bytes = std::vector<uint8_t>;

namespace {

// A file that cannot be opened gives an empty vector and no error, because the iterator over an
// unopened stream is at its end at once. A caller that needs the file to exist has to check that
// itself.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the characters as they stand, with no terminating zero, so "\r\n" in a literal reaches the
// seed as two bytes.
Bytes textBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Lets a seed be made by the same kind of stream writer that makes a file. The writer runs before
// this returns, so lambdas passed here may capture the caller's locals by reference.
Bytes written(const std::function<void(aostream&)>& write) {
    Bytes bytes;
    Formats::BytesOut out(bytes);
    write(out);
    return bytes;
}

// The files of a folder (and its subfolders) whose names end so.
std::vector<fs::path> sampleFiles(const fs::path& folder, std::string_view ending) {
    std::vector<fs::path> files;
    // A folder that does not exist makes the iterator throw, which ends the whole run with the
    // message main prints.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().string().ends_with(ending))
            files.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the order of seeds the same from one run or
    // machine to the next.
    std::sort(files.begin(), files.end());
    return files;
}

// Holds the two root folders, one read from and one written to. Both ways of adding a seed end in
// add, so the <seeds>/<harness>/<name> layout is decided in that one place.
class SeedWriter {
public:
    SeedWriter(fs::path sample, fs::path seeds)
        : sample_(std::move(sample)), seeds_(std::move(seeds)) {}

    // The name becomes the last part of the path, so it should hold no '/': one would put the seed
    // in a subfolder of the harness's folder.
    void add(const std::string& harness, const std::string& name, const Bytes& bytes) const {
        writeFileBytes(seeds_ / harness / name, bytes);
    }
    // A sample file under a name made of its path in the sample folder.
    void addSample(const std::string& harness, const fs::path& file) const {
        // The whole relative path goes into the name, which keeps files of the same name in
        // different folders apart: bin/PC/tech.bin becomes sample_bin_PC_tech.bin.
        std::string name = fs::relative(file, sample_).string();
        std::replace(name.begin(), name.end(), '/', '_');
        add(harness, "sample_" + name, fileBytes(file));
    }
    const fs::path& sample() const { return sample_; }

private:
    fs::path sample_;
    fs::path seeds_;
};

// Gives one fixed value for a tag. A tag without a case here gives a variant as its constructor
// leaves it, which is how the Empty tag is served.
Base::Variant valueOfEveryTag(uint32_t tag) {
    Base::Variant value;
    const float floats[4] = {1, 2, 3, 4};
    switch (tag) {
        case Base::Variant::Bool: value.setBool(true); break;
        case Base::Variant::Int: value.setInt(-7); break;
        case Base::Variant::Float: value.setFloat(0.5f); break;
        case Base::Variant::String: value = stringValue("text"); break;
        case Base::Variant::NameText: value = nameValue("name"); break;
        case Base::Variant::Matrix: value.setMatrix4(Matrix4::identity); break;
        case Base::Variant::Vector: value.setVector3(Vector3{1, 2, 3}); break;
        case Base::Variant::Float4: value.setFloat4(floats); break;
        default: break;
    }
    return value;
}

Base::VariantList valuesOfEveryTag() {
    Base::VariantList values;
    // Relies on the tags being consecutive numbers from Empty to Float4. A tag added between them
    // also needs a case in valueOfEveryTag, or the list gets a default-constructed variant for it.
    for (uint32_t tag = Base::Variant::Empty; tag <= Base::Variant::Float4; ++tag)
        if (tag != Base::Variant::Object) values.push_back(valueOfEveryTag(tag));
    return values;
}

void settingsSeeds(const SeedWriter& seeds) {
    seeds.addSample("settings", seeds.sample() / "settings.bin");
    seeds.add("settings", "empty", {});
    // A single 32-bit zero, whereas the seed before it ends before any number can be read.
    seeds.add("settings", "no_sections", Bytes(4, 0));
    Settings store;
    // These two entries are the wrong kinds of the seed's name: a width given as text, and a CAPS
    // value given as a name instead of a string.
    store.set("display", "width", {stringValue("wide")});
    store.set("display", "CAPS", {nameValue("FFP")});
    store.set("tags", "every", valuesOfEveryTag());
    seeds.add("settings", "every_tag_and_wrong_kinds",
              written([&](aostream& out) { store.writeSections(out); }));
}

// Bindings are kept in the layout of the settings file, so a Settings store filled by hand and
// written out serves as the input here too.
void inputBindingSeeds(const SeedWriter& seeds) {
    seeds.addSample("input_bindings", seeds.sample() / "settings.bin");
    Settings store;
    // The key entries differ in length on purpose: this one has five values, with a second key
    // text and a flag, while the next stops after three.
    store.set("PC keys", "accelerate",
              {floatValue(1), stringValue("VK_UP"), intValue(0), stringValue("w"),
               Base::boolValue(false)});
    store.set("PC keys", "brake", {floatValue(1), stringValue("VK_SPACE"), intValue(1)});
    store.set("PC keys", "rotateX", {floatValue(0.5f), stringValue("MOUSE_X"), intValue(0)});
    // Neither the action nor the key text is a known one, so the lookup of both meets a name it
    // cannot match.
    store.set("PC keys", "unknownKey", {floatValue(1), stringValue("VK_NOTHING"), intValue(0)});
    // The three joystick entries differ in their last two numbers: rising from -1000 to 1000 here,
    // falling from 1000 to 0 in "shift", and equal in "flat".
    store.set("PC joystick", "steer",
              {floatValue(1), stringValue("J_AXE_X"), intValue(-1000), intValue(1000)});
    store.set("PC joystick", "shift",
              {floatValue(2), stringValue("J_BUTTON3"), intValue(1000), intValue(0)});
    // With both ends at 5 the range has no width, so code that scales by the difference of the two
    // would divide by 5 - 5 = 0.
    store.set("PC joystick", "flat",
              {floatValue(1), stringValue("J_AXE_Z"), intValue(5), intValue(5)});
    seeds.add("input_bindings", "keys_and_joystick",
              written([&](aostream& out) { store.writeSections(out); }));
}

// Builds a type with two parameters and two states. In its dependency table, entry 0 carries the
// list tag and the index 2; entry 2 holds parameter 1 with the end bit, which closes the list
// after one item. Entry 1 is the end bit alone, so parameter 1 has no dependants. Moving an entry
// means changing that index as well.
Formats::EntityTypeDesc paramsType(const std::string& name) {
    Formats::EntityTypeDesc type;
    type.className = "BinScriptDB";
    type.typeName = name;
    type.parameters = {"data", "extra"};
    // Parameter 0 lists parameter 1 as depending on it; parameter 1 affects nothing.
    type.dependencies = {int32_t((EntityDependency::listTag << 28) | 2),
                         int32_t(EntityDependency::endBit), int32_t(EntityDependency::endBit | 1)};
    type.values = {{-1, 0}, {0, 1}, {1, 2}, {0, 3}};
    type.states = {{"default", 0, 2}, {"other", 2, 3}};
    return type;
}

// Describes a small set of entity data that can be run as well as read: "startup" executes
// "setup", which creates the entities and works on them, and then activates the context they were
// created for. Several names lead nowhere, so that lookups fail as well as succeed.
Formats::EntityDataDesc craftedEntityData() {
    Formats::EntityDataDesc data;
    data.types = {paramsType("fuzz\\Params"),
                  {"PhysWorld", "fuzz\\World", {}, {}, {}, {}},
                  {"Material",
                   "fuzz\\Material",
                   {"params"},
                   {int32_t(EntityDependency::endBit)},
                   {{-1, 0}, {0, 1}},
                   {{"default", 0, 1}}}};
    data.slots = {"fuzzSlot", "spare"};
    // The third context names a slot that is not in the list above, and "setup" later tries to
    // activate it.
    data.contexts = {{"fuzzCtx", "fuzzSlot"}, {"spareCtx", "spare"}, {"homeless", "nowhere"}};
    // Order matters within "setup": "params" and "db" are created before the commands that name
    // them, and "db" is removed only after it was disabled and enabled. The three creates pass
    // six, four and three arguments, covering the forms with and without a state and a context.
    // The type "MaterialDB" is not among the types above, and the last command names a method that
    // does not exist.
    data.commandLists = {
        {"startup", {{"execCmds", {nameValue("setup")}}, {"activateCtx", {nameValue("fuzzCtx")}}}},
        {"setup",
         {{"create",
           {nameValue("fuzz\\Params"), nameValue("params"), nameValue("default"), intValue(1),
            nameValue("fuzzSlot"), nameValue("fuzzCtx")}},
          {"create",
           {nameValue("fuzz\\Material"), stringValue(""), intValue(0), nameValue("spare")}},
          {"create", {nameValue("MaterialDB"), nameValue("db"), intValue(1)}},
          {"state", {nameValue("params"), nameValue("other")}},
          {"disable", {nameValue("db")}},
          {"enable", {nameValue("db")}},
          {"remove", {nameValue("db")}},
          {"activateCtx", {nameValue("homeless")}},
          {"getActiveCtx", {}},
          {"noSuchMethod", {intValue(3)}}}},
    };
    return data;
}

void entitySeeds(const SeedWriter& seeds) {
    // Both harnesses take the same file layout, one to read it and one to run its commands, so
    // they share these two seeds.
    for (const char* harness : {"entity_data", "command_list"}) {
        seeds.addSample(harness, seeds.sample() / "bin/entity.bin");
        seeds.add(harness, "crafted", written([](aostream& out) {
                      Formats::writeEntityData(out, craftedEntityData());
                  }));
    }
    // Sixteen zero bytes have room for four 32-bit zero counts, as many as the crafted description
    // has lists: types, slots, contexts and command lists.
    seeds.add("entity_data", "empty_tables", Bytes(16, 0));
}

void stageSeeds(const SeedWriter& seeds) {
    // The underscore in the ending matters: it leaves out bin/entity.bin, which belongs to the
    // harnesses of entitySeeds and has no states file beside it.
    for (const fs::path& entity : sampleFiles(seeds.sample() / "bin", "_entity.bin")) {
        std::string context = entity.filename().string();
        // Cuts the ending off to leave the context's name: "city_entity.bin" becomes "city", whose
        // partner is then "city_states.bin" in the same folder.
        context.resize(context.size() - std::string("_entity.bin").size());
        const fs::path states = entity.parent_path() / (context + "_states.bin");
        // A harness gets one run of bytes, so the pair is joined here and taken apart again by
        // splitStageInput in the stage files harness. Both must agree on the joint format.
        seeds.add("stage_files", "sample_" + context,
                  joinStageInput(fileBytes(entity), fileBytes(states)));
    }
}

// Builds a tree that has values of many kinds, two entries marked for conversion, and names that
// come back at several depths.
ParamTreeEntry tunedTree() {
    ParamTreeEntry converted = ParamTreeEntry::param(
        "file", {intValue(resFile), stringValue("settings.bin"), intValue(modeRead)});
    // Marks the values as the arguments of a resource to be loaded (kind, path, mode) instead of
    // plain data. This one names the settings file; the image below it is named as missing, so the
    // load that fails is covered too.
    converted.convert = true;
    ParamTreeEntry missing =
        ParamTreeEntry::param("image", {intValue(resImage), stringValue("missing"), intValue(1)});
    missing.convert = true;
    // "gears", "mass" and "inner" each occur more than once at different depths, so a lookup that
    // ignores the group finds the wrong one. The innermost "mass" has no values at all.
    return ParamTreeEntry::group(
        "part",
        {ParamTreeEntry::param("mass", {floatValue(3)}),
         ParamTreeEntry::param("gears", {floatValue(1), floatValue(2), floatValue(3)}),
         ParamTreeEntry::param("tags", valuesOfEveryTag()), converted, missing,
         ParamTreeEntry::group(
             "inner", {ParamTreeEntry::param("gears", {floatValue(4)}),
                       ParamTreeEntry::group("inner", {ParamTreeEntry::param("mass", {})})})});
}

void paramTreeSeeds(const SeedWriter& seeds) {
    // The count must match the number of named trees that follow it. "b" comes before "a", so a
    // reader cannot count on sorted names.
    seeds.add("param_tree", "database", written([](aostream& out) {
                  writeInt32(out, 2);
                  for (const char* name : {"b", "a"}) {
                      writeString(out, name);
                      writeParamTree(out, tunedTree());
                  }
              }));
    // A material's input is one bare tree, without the count and the name that the database puts
    // before each of its trees.
    seeds.add("param_tree", "material",
              written([](aostream& out) { writeParamTree(out, tunedTree()); }));
}

// The points go from a loosely spaced one to a tight one, then to 1e40, which is beyond the
// largest float (about 3.4e38), and end with a letter where a number belongs and no closing
// bracket.
void textSeeds(const SeedWriter& seeds) {
    // The first character of each step picks the reader: '\'' reads a point, '!' a quoted word,
    // '"' skips a line and 't' expects the token "(".
    seeds.add("text_parser", "points", textBytes("'( 1 , 2 )'(1,2)'(1e40,-0)'(x"));
    // The final '!' asks for a quoted word and finds a bare one, so the step that fails comes
    // after ones that succeed.
    seeds.add("text_parser", "words_and_lines",
              textBytes("! \"ab\"\t\"\"\"skipped line\nt  (! nope"));
}

// One entry brings its own ten bytes, while the other two consist only of resource arguments, so
// both ways of filling a pack occur in one seed.
Formats::PackWriter filePack() {
    Formats::PackWriter pack;
    pack.addFile("data\\ten.bin", Bytes(10, 7), modeRead | modeInMemory);
    pack.addEntry({intValue(resSound), stringValue("sounds\\horn")});
    pack.addEntry({intValue(resImage), stringValue("im\\missing"), intValue(1)});
    return pack;
}

// A sample pack's content, inflated where the sample's settings tell the game its packs are
// zlib blocks.
Bytes samplePackContent(const SeedWriter& seeds, const fs::path& file) {
    // The setting is read at the first call and kept, which suits a run that handles one sample
    // folder.
    static const bool compressed = Settings((seeds.sample() / "settings.bin").string())
                                       .getBool("system", "compressPack");
    if (!compressed) return fileBytes(file);
    setMbPerSec(1.0e6f);  // unthrottled
    AFILE pack;
    if (!openFile(pack, file.string(), modeRead | modeAsync | modeCompressed))
        throw std::runtime_error("The sample pack " + file.string() + " cannot be opened");
    Bytes content(size_t(pack.size));
    // A short read is an error here, not a shorter seed, since a cut-off pack would otherwise pass
    // for the sample's real content.
    if (pack.read(content.data(), uint32_t(content.size())) != content.size())
        throw std::runtime_error("The sample pack " + file.string() + " ends early");
    return content;
}

// Collects plain contents first and then writes each of them three times: as it is, compressed
// with the default block size, and compressed in small blocks. Sample packs must therefore be
// inflated before they get here, or they would be compressed twice.
void packSeeds(const SeedWriter& seeds) {
    std::vector<std::pair<std::string, Bytes>> packs = {{"files", filePack().content()}};
    for (const fs::path& file : sampleFiles(seeds.sample() / "PC", ".pak")) {
        Bytes content = samplePackContent(seeds, file);
        // Leaves out packs without content, which would give seeds that say nothing about the
        // sample.
        if (content.empty()) continue;
        // Repeats the naming of addSample, which cannot be used because it copies the file's own
        // bytes, and those may still be compressed.
        std::string name = fs::relative(file, seeds.sample()).string();
        std::replace(name.begin(), name.end(), '/', '_');
        packs.emplace_back("sample_" + name, content);
    }
    for (const auto& [name, content] : packs) {
        seeds.add("pack", name, content);
        seeds.add("compressed_pack", name, Formats::compressPack(content));
        // The smaller block size makes block boundaries fall inside small packs too, so that
        // entries are read across them.
        seeds.add("compressed_pack", name + "_small_blocks", Formats::compressPack(content, 256));
    }
}

// Its records use the numbers and registers of techniqueLibraryOfEveryKind: for example, pixel
// constant 12 is at register 1 and vertex constant 9 at register 2 in both. Renumbering one of
// them means renumbering the other.
Formats::TechniqueFileDesc techniqueOfEveryKind() {
    using Record = DeviceStateRecord;
    Formats::TechniqueFileDesc file;
    // Parameter names count up from "p0", which holds the Empty value because that tag comes first
    // in the list.
    int index = 0;
    for (const Base::Variant& value : valuesOfEveryTag())
        file.parameters.emplace_back("p" + std::to_string(index++), value);
    // These two kinds are made by setting the kind number on a default record, leaving the other
    // fields as they were constructed.
    Record renderTarget, zDepth;
    renderTarget.kind = 3;
    zDepth.kind = 4;
    file.namedStates = {{"filter", Record::sampler(0, 0, 5, 2)},
                        {"tBase", Record::texture(1, 0)},
                        {"blend", Record::render(2, 27, 1)},
                        {"colour", Record::pixelConst(11, 0, {{1, 1, 1, 1}})},
                        {"matrix", Record::vertexConst(7, 0, {{1, 0, 0, 0}, {0, 1, 0, 0}})}};
    // These constants are tied to global names instead of the technique's own, and cover both one
    // register and several in a row.
    file.globalBindings = {{"fuzzGlobal", Record::pixelConst(12, 1, {{0, 0, 0, 0}})},
                           {"fuzzMatrix", Record::vertexConst(9, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}})}};
    // The declaration and the first shader come before the entry records that refer to their
    // numbers, 4 and 5. The vertex constant spans four registers of zeros, where the named
    // "matrix" with the same number has two.
    file.fixedStates = {Record::stage(3, 0, 1, 2),
                        Record::declaration(4, {{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}, {20}),
                        Record::declarationEntry(4, 0),
                        Record::shader(false, 5, "void main() {}"),
                        Record::shaderEntry(false, 5, 0),
                        Record::shader(true, 6, ""),
                        Record::vertexConst(7, 0, std::vector<std::array<float, 4>>(4), 3),
                        renderTarget,
                        zDepth};
    return file;
}

void techniqueSeeds(const SeedWriter& seeds) {
    seeds.addSample("tech_library", seeds.sample() / "bin/PC/tech.bin");
    // Takes the library from the render set-up's code, so this seed follows whatever records are
    // added there.
    seeds.add("tech_library", "every_kind", written([](aostream& out) {
                  writeTechniqueLibrary(out, techniqueLibraryOfEveryKind());
              }));
    seeds.add("technique_file", "every_kind", Formats::techniqueFileBytes(techniqueOfEveryKind()));
    // Room for four 32-bit zero counts, one for each list of the technique description:
    // parameters, named states, global bindings and fixed states.
    seeds.add("technique_file", "empty_sections", Bytes(16, 0));
}

void soundSeeds(const SeedWriter& seeds) {
    for (const fs::path& file : sampleFiles(seeds.sample() / "sounds", ".wav"))
        seeds.addSample("wav", file);
    // The same eight bytes fit both formats with nothing left over: four stereo frames of two
    // 8-bit samples, or four mono 16-bit samples.
    const Bytes samples = {0, 64, 128, 192, 255, 128, 0, 64};
    seeds.add("wav", "stereo_8_bit", Formats::encodeWav({2, 8000, 8}, samples));
    seeds.add("wav", "mono_16_bit", Formats::encodeWav({1, 11025, 16}, samples));

    for (const fs::path& file : sampleFiles(seeds.sample() / "music", ".ogg"))
        seeds.addSample("ogg_stream", file);
    // At 8000 samples a second, 800 samples last the tenth of a second in the seed's name.
    std::vector<int16_t> tone(800);
    // The peak of 8000 stays well inside the 16-bit range, and 0.3 radians a sample makes a tone
    // of about 382 Hz (0.3 * 8000 / 2π).
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(double(i) * 0.3));
    seeds.add("ogg_stream", "mono_tenth_of_a_second",
              Formats::encodeOggVorbis({1, 8000, 0.1f}, tone));

    for (const fs::path& file : sampleFiles(seeds.sample() / "music", ".mpl"))
        seeds.addSample("playlist", file);
    // Has a blank line in the middle and a last line without a line end, besides the carriage
    // returns.
    seeds.add("playlist", "windows_lines",
              textBytes("tracks\\calm.ogg\r\n\r\ntracks\\drive.ogg\r\nlast"));
}

// The name "a" is used twice with different pages, so a reader has to settle which one counts. "b"
// brings a fraction and zeros among its numbers.
void skinSeeds(const SeedWriter& seeds) {
    seeds.add("gui_skin", "stretched_and_tiled",
              Formats::skinBytes({{"a", "gui\\page", 16, 8, 32, 16},
                                  {"b", "gui\\page", 0, 0, 7.5f, 0},
                                  {"a", "gui\\missing", 0, 0, 64, 32}}));
}

void ruleSceneSeeds(const SeedWriter& seeds) {
    seeds.addSample("rule_scene", seeds.sample() / "PC/scene.pddscene");
    // BlockCount and each Points number must match the lines that follow, or the seed stops being
    // a well-formed scene. Two blocks share the name "a", which the sign also refers to; the first
    // type has text after its number, and one coordinate is written with an exponent.
    seeds.add("rule_scene", "chains_and_a_sign",
              textBytes("FormatID: 1\nBlockCount: 3\n"
                        "Line: a\nType: 3 free text\nPoints: 2\n0 0 0\n1 5 1\n"
                        "Line: b\nType: 1\nPoints: 3\n0 0 0\n1 0 1\n2 0 0\n"
                        "Line: a\nType: 2\nPoints: 2\n-1e3 0 2.5\n3 0 4\n"
                        "SignCount: 1\nName: \"s\"\nType: 31801\nParam: 0\n"
                        "ControllerA: \"a\"\nControllerB: \"b\"\n"));
    seeds.add("rule_scene", "windows_lines",
              textBytes("FormatID: 1\r\nBlockCount: 1\r\nLine: e\r\nType: 2\r\nPoints: 2\r\n"
                        "0 0 0\r\n1 0 1\r\nSignCount: 0\r\n"));
    // Ends right after a different format number, so only the decision on the format is exercised.
    seeds.add("rule_scene", "old_format", textBytes("FormatID: 0\n"));
}

// A small network of each record kind: a straight road with a spawner and a terminator, a
// crossing of builder-made axes with a path through it, and one light controller with its light.
std::vector<uint8_t> smallTrafficNetwork() {
    Formats::TrafficNetworkWriter network;
    // The ids come back in order along the road, so front is the end at (0, 0), where the spawner
    // goes, and back is the end at (0, 40).
    const std::vector<int32_t> road = network.multiAxis({0, 0}, {0, 40}, 5);
    network.spawner(road.front());
    network.terminator(road.back());
    network.path(road);
    const std::vector<int32_t> cross = network.chordAxis({100, 100}, 90, 6, 4);
    const std::vector<int32_t> grid = network.gridAxis({200, 0}, {220, 0}, {200, 20}, {220, 20}, 2, 2);
    network.chordAxis2D({300, 300}, 10, 5);
    // Needs at least four axes from the grid call and two from the chord call, since grid[3] is
    // used here and cross[1] below.
    const int32_t middle = network.splitAxis(cross[0], grid[3], 0.5f);
    const int32_t single = network.axis({150, 150});
    network.lowered(single);
    // The two triples overlap in two axes, so together they lead from cross[0] through middle and
    // single to cross[1].
    network.connect(cross[0], middle, single);
    network.connect(middle, single, cross[1]);
    // The number 1 runs through these calls and ties them to one controller; its signal stands on
    // the axis that the path above goes through.
    network.host(1, 10, 1);
    network.stopLine("sl1_1_1", 1);
    network.signal(1, single);
    network.light({u"trafficLight1", 10, -20, 1, 1, 90});
    return network.bytes();
}

void trafficSeeds(const SeedWriter& seeds) {
    seeds.add("traffic_network", "small_network", smallTrafficNetwork());
    // The ids 1 and 3 leave a gap, so an id cannot serve as a position in the list.
    seeds.add("traffic_nodes", "two_axes", textBytes("count=2\n1 (10,0)\n3 (1152.69,-351.022)\n"));
    // Adds spaces inside the brackets and a number with an exponent to the carriage returns.
    seeds.add("traffic_nodes", "windows_lines", textBytes("count=1\r\n4 ( 1e-05 , -7 )\r\n"));
    seeds.add("traffic_nodes", "count_0", textBytes("count=0\n"));
}

// The sample's catalogue and stations, and an empty list of each.
void catalogSeeds(const SeedWriter& seeds) {
    seeds.add("game_catalog", "sample_cars",
              written([](aostream& out) { Formats::writeCars(out, Builder::sampleCatalog()); }));
    seeds.add("game_catalog", "sample_petrol",
              written([](aostream& out) { Formats::writePetrol(out, Builder::sampleStations()); }));
    // One zero count stands for both empty lists, because a list without records comes down to the
    // same four bytes.
    seeds.add("game_catalog", "empty", Bytes(4, 0));
}

// One-row images of a few vertex colours, in both codings.
void vertexColourSeeds(const SeedWriter& seeds) {
    // Keeps saved images in memory, so each finished file can be picked up by name below without
    // touching the disk.
    MemoryImageService service;
    for (const auto& [name, format] : {std::pair{"packed_row", ImageFormat::a8r8g8b8},
                                       std::pair{"float_row", ImageFormat::afrfgfbf}}) {
        RIMAGE image(service, name, 3, 1, format, 1, 1);
        // The second component steps through 0, 0.25 and 0.5. The value 300 lies far outside 0 to
        // 1, so eight bits cannot hold it while a float channel can.
        for (int32_t x = 0; x < 3; ++x) image.setPixel({1, 0.25f * float(x), 0.5f, 300}, x, 0);
        image.save(false, 1);
        // The file is looked up as "packed_row.atx" or "float_row.atx"; had the save stored
        // nothing under that name, at() would throw and end the run.
        seeds.add("vertex_colours", name, service.files.at(std::string(name) + ".atx"));
    }
}

// The sample's places, groups and zones, each property as it stands in the data.
void gameplaySeeds(const SeedWriter& seeds) {
    // One plan is built and feeds the seeds below, so the separate tables all describe the same
    // city.
    const Builder::SampleGameplay gameplay = Builder::gameplayOf(Builder::CityPlan::chosen());
    seeds.add("gameplay_data", "sample_places",
              written([&](aostream& out) { Formats::writePlaces(out, gameplay.places); }));
    seeds.add("gameplay_data", "sample_groups", written([&](aostream& out) {
                  Formats::writeGroups(out, gameplay.allGroups, gameplay.anyGroups);
              }));
    seeds.add("gameplay_data", "sample_zones",
              written([&](aostream& out) { Formats::writeZones(out, gameplay.zones); }));
    seeds.add("gameplay_data", "sample_time_table",
              written([&](aostream& out) { Formats::writeTimeTable(out, gameplay.minutes); }));
    seeds.add("gameplay_data", "sample_names_translation", written([&](aostream& out) {
                  Formats::writeNamesTranslation(out, gameplay.zoneNames);
              }));
}

// Saves the game writes over the harness's three cars, new and played, and a six-digit file as
// older games wrote them.
void saveGameSeeds(const SeedWriter& seeds) {
    SaveSlotEnvironment environment;
    Game& game = environment.game();
    // This save has to come before the changes below, which alter the live game and its shared
    // statistics; afterwards there is no new game left to save.
    if (!game.saveGame(0)) throw std::runtime_error("Cannot write a save");
    seeds.add("save_game", "new_game", fileBytes(environment / "save/player0.asg"));
    PlayerStats& stats = PlayerStats::instance();
    stats.character = 2;
    stats.playTime = 3725.5f;
    stats.money = 37;
    std::vector<CarCatalogEntry>& cars = GameProcess::instance().catalogue;
    // One text for each car: four digits, none, and a single digit. The array is indexed by the
    // catalogue's cars, so a fourth car in the harness's catalogue needs a fourth text.
    const char* const damage[3] = {"0120", "", "2"};
    for (size_t i = 0; i < cars.size(); ++i) {
        cars[i].owned = true;
        // Gives the three cars different conditions, 0.25, 0.5 and 0.75, so values that changed
        // places would show.
        cars[i].condition = 0.25f * float(i + 1);
        cars[i].damageText = damage[i];
    }
    game.briefingExplained = {true, false, true, false};
    game.hintShown[3] = true;
    game.carIndex = 1;
    // Goes to slot 1, hence player1.asg, which leaves the new game's file in slot 0 alone.
    if (!game.saveGame(1)) throw std::runtime_error("Cannot write a save");
    seeds.add("save_game", "played", fileBytes(environment / "save/player1.asg"));
    // Written out by hand because the game's present writer is not used for it. Numbers such as
    // 38.1235 and 0.912346 have six significant digits, the default precision of a C++ stream.
    seeds.add("save_game", "six_digits",
              textBytes("2.5 1500 2500 1 3725.5 1 38.1235 0.912346  0120 0 7 1  - 1 45 0.5  2 "
                        "1 0 1 0 0 1 0 0 0 0 0 0 0 0 1 2"));
}

void hudSeeds(const SeedWriter& seeds) {
    seeds.add("car_hud_res", "sample", written(Builder::writeHudResources));
    seeds.add("car_hud_res", "empty", Bytes{});
}

void pedestrianSeeds(const SeedWriter& seeds) {
    seeds.add("character_res", "sample", written([](aostream& out) {
                  Formats::writeCharacterType(out, {"pedestrianFigure", "man", 1.5f, 0.4f, 2, -1});
              }));
    // The shared list comes first, followed by one list for each figure; "sit_a" maps to a
    // differently named sound, so key and value cannot be confused.
    seeds.add("char_sounds", "sample", written([](aostream& out) {
                  Formats::writeCharSounds(out, {"shared", {{"idle", "idle"}, {"sit_a", "sit"}}},
                                           {{"man", {{"hitching", "hitching"}}},
                                            {"woman", {{"hitching_g", "hitching_g"}}}});
              }));
    // Announces one list and then ends, so the reader runs out of data right after the count.
    seeds.add("char_sounds", "one_list", written([](aostream& out) { writeInt32(out, 1); }));
}

}  // namespace

int main(int argc, char** argv) {
    // The exit status tells the cases apart: 2 for wrong arguments, 1 for a failure while writing,
    // 0 when all seeds were written.
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds <sample game folder> <seeds folder>\n";
        return 2;
    }
    // The first exception stops the run. Seeds written before it stay in the folder, so a failed
    // run can leave a partial corpus.
    try {
        const SeedWriter seeds(argv[1], argv[2]);
        settingsSeeds(seeds);
        inputBindingSeeds(seeds);
        entitySeeds(seeds);
        stageSeeds(seeds);
        paramTreeSeeds(seeds);
        textSeeds(seeds);
        packSeeds(seeds);
        techniqueSeeds(seeds);
        soundSeeds(seeds);
        skinSeeds(seeds);
        ruleSceneSeeds(seeds);
        trafficSeeds(seeds);
        catalogSeeds(seeds);
        vertexColourSeeds(seeds);
        gameplaySeeds(seeds);
        saveGameSeeds(seeds);
        hudSeeds(seeds);
        pedestrianSeeds(seeds);
    } catch (const std::exception& error) {
        std::cerr << "fuzz_seeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
