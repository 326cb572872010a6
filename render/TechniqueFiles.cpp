/*
 * Builds the paths of the technique files from the resource path setting, the hardware level and
 * the defines, and reads such files under one error rule. loadTechniqueLibrary fills the state
 * cache this way; it has to run before technique states are read, because their slots are checked
 * against the library's.
 */
#include "render/TechniqueFiles.h"

#include "core/base/Errors.h"
#include "core/res/FileStreams.h"
#include "core/res/Settings.h"
#include "render/StateCache.h"

std::string techniqueLibraryPath() {
    return Settings::instance().getString("system", "resourcePath") + "\\bin\\PC\\tech.bin";
}

std::string techniqueDefineCode(const TechDefines& defines) {
    std::string code;
    for (const auto& [name, value] : defines) {
        // Only first characters count, so the values 1 and 10 give the same code. An empty name or
        // value adds nothing.
        if (!name.empty()) code += name[0];
        if (!value.empty()) code += value[0];
    }
    return code;
}

std::string techniqueFilePath(const std::string& name, int32_t capsLevel,
                              const TechDefines& defines) {
    static const char* const levelFolders[] = {"ffp\\", "sm1\\", "sm2\\"};
    std::string path = Settings::instance().getString("system", "resourcePath") + "\\bin\\PC\\";
    // A level outside 0 to 2 uses the PC folder itself. Level 2, the name "water" and SKINNING = 1
    // end in "sm2\waterS1.bin".
    if (capsLevel >= 0 && capsLevel < 3) path += levelFolders[capsLevel];
    return path + name + techniqueDefineCode(defines) + ".bin";
}

void readTechniqueData(const std::string& path, const char* what,
                       const std::function<void(aistream&)>& read) {
    aifstream in;
    if (!in.open(path, modeRead | modeInMemory))
        throw Base::Errors::Simple(Base::formatString("The %s \"%s\" cannot be opened", what,
                                                      path.c_str()));
    try {
        read(in);
        // Tested inside the try block so that leftover bytes are reported with the path, like an
        // error from the reader itself.
        if (in.tell() != in.size())
            throw Base::Errors::Simple(Base::formatString(
                "%d bytes follow the last state", in.size() - in.tell()));
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple(Base::formatString("The %s \"%s\" is corrupt: %s", what,
                                                      path.c_str(), error.what()));
    }
}

void loadTechniqueLibrary() {
    readTechniqueData(techniqueLibraryPath(), "technique library",
                      [](aistream& in) { StateCache::instance().readLibrary(in); });
}
