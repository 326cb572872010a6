// Reading packs: one pass over the entries, each a header of tagged values (its cache key) and
// the files its loader opens, which the file layer takes from the pack.
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceKeys.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"

#include <algorithm>

using ResourceKeys::isText;
using ResourceKeys::textAt;

namespace {

// Rejects a value of the wrong kind just like an absent one, so callers can read the payload
// without another test.
const Base::Variant& valueAt(const Base::VariantList& header, size_t index, uint32_t tag,
                             const char* what) {
    if (index >= header.size() || header[index].tag() != tag)
        throw Base::Errors::Simple(Base::formatString("The header lacks %s", what));
    return header[index];
}

// Accepts both kinds of text, where valueAt would insist on a single tag. A text value without
// characters passes and gives "".
std::string textValueAt(const Base::VariantList& header, size_t index, const char* what) {
    if (index >= header.size() || !isText(header[index]))
        throw Base::Errors::Simple(Base::formatString("The header lacks %s", what));
    return textAt(header, index);
}

// The kind of resource, as messages name it, of an entry type whose loader is not registered;
// null when the type needs no loader or has one.
const char* kindWithoutLoader(int32_t type) {
    // Covers the types for which createPackEntry calls a loader. Files, and types it makes nothing
    // for, fall to the default and need none.
    const ResourceLoaders& loaders = ResourceLoaders::instance();
    switch (type) {
        case resGeometry: return loaders.loadGeometry ? nullptr : "geometry";
        case resImage: return loaders.loadImage ? nullptr : "images";
        case resFont: return loaders.loadFont ? nullptr : "fonts";
        case resParticle: return loaders.loadParticleSystem ? nullptr : "particle systems";
        case resTechnique: return loaders.loadTechnique ? nullptr : "techniques";
        case resAnimation: return loaders.loadAnimation ? nullptr : "animations";
        default: return nullptr;
    }
}

// The files an entry's loader takes from the pack: an animation its object file and then its
// clip file, every other loader one.
int32_t filesOfLoader(int32_t type) {
    // This must agree with what the loaders really open: one file too few or too many and the next
    // header would be read from the wrong place.
    return type == resAnimation ? 2 : 1;
}

// Moves the pack past its next file without keeping it.
void skipPackFile() {
    AFILE file;
    openFile(file, "", modeRead);
    uint8_t scratch[4096];
    // Reads in blocks of at most 4096 bytes: a file of 10000 takes 4096, 4096 and 1808.
    for (int32_t left = file.size; left > 0;) {
        uint32_t delivered = file.read(scratch, uint32_t(std::min<int32_t>(left, sizeof scratch)));
        // Without this test a pack cut short would keep the loop going for ever, as left would no
        // longer shrink.
        if (delivered == 0) throw Base::Errors::Simple("The pack ends inside a file");
        left -= int32_t(delivered);
    }
}

}  // namespace

// Runs before every pack but acts only while no rate is set, so a rate given earlier through
// setLoadRate stays. The constructor's rate goes before the setting.
void ResourceMgr::useConfiguredRate() {
    if (rate_.load() != 0) return;
    setLoadRate(givenRate_ != 0 ? givenRate_ : Settings::instance().getFloat("system", "mbPerSec"));
}

// The test is written as a negation so that a NaN is refused as well.
void ResourceMgr::setLoadRate(float mbPerSec) {
    // A pack read at no speed would never end.
    if (!(mbPerSec > 0))
        throw Base::Errors::Simple(
            Base::formatString("A pack loading rate of %g MB/s is not above 0", double(mbPerSec)));
    // Remembered as well as applied, since waitAll raises the speed for a time and then returns to
    // this value.
    rate_.store(mbPerSec);
    setMbPerSec(mbPerSec);
}

// Reads on the calling thread, and read errors reach the caller, unlike those of a requested pack,
// which loadRequested reports and answers with an empty pack.
Base::RCRef<ResPack> ResourceMgr::loadPack(const std::string& packName, bool compressed) {
    Base::RCRef<ResPack> pack(new ResPack(this));
    readPack(packName, compressed, *pack);
    return pack;
}

void ResourceMgr::readPack(const std::string& packName, bool compressed, ResPack& into) {
    useConfiguredRate();
    // The pack name "startup" gives "PC\startup.pak".
    const std::string path = "PC\\" + packName + ".pak";
    aifstream in;
    try {
        // modeAsync opens the file as a pack, from which this thread's later opens are then
        // served; the loaders called below depend on that.
        if (!in.open(getFile(path, compressed ? modeRead | modeAsync | modeCompressed
                                              : modeRead | modeAsync))) {
            Base::writeDiagnostic("Pack \"" + path + "\" cannot be opened: read as empty");
            return;
        }
    } catch (const Base::Errors::Unknown& error) {
        throw Base::Errors::Simple("Pack \"" + path + "\": " + error.what());
    }

    // The entries of this pack alone, in which createPackEntry looks for a mesh to share; a mesh
    // of the same name from another pack is not considered.
    std::vector<CacheEntry> entries;
    // A single byte left at the end is not taken for an entry: in a pack of 100 bytes the loop
    // stops at position 99.
    for (size_t number = 1; in.tell() < in.size() - 1; ++number) {
        // Asked between entries, so a cancelled read finishes the current one. The pack then keeps
        // what it has, and no error is raised.
        if (readingCancelled()) break;
        Base::VariantList header;
        Base::RCRef<Resource> resource;
        // Captures the header by reference, so a message includes the resource's name once the
        // header has been read, and only the pack and entry number before that.
        auto entryName = [&] {
            std::string name = textAt(header, 1);
            return Base::formatString("Pack \"%s\", entry %zu%s%s%s", path.c_str(), number,
                                      name.empty() ? "" : " \"", name.c_str(),
                                      name.empty() ? "" : "\"");
        };
        try {
            readValueVector(in, header);
            const int32_t type = valueAt(header, 0, Base::Variant::Int, "its type").asInt();
            // A kind whose subsystem is not in the program yet costs only its own entry.
            if (const char* kind = kindWithoutLoader(type)) {
                // The files have to be read past even though nobody wants them, because the next
                // header begins right after them.
                for (int32_t file = filesOfLoader(type); file > 0; --file) skipPackFile();
                Base::writeDiagnostic(entryName() + ": no loader of " + kind +
                                      " is registered; skipped with its files");
                into.append(nullptr);
                continue;
            }
            resource = createPackEntry(header, entries);
        } catch (const Base::Errors::Unknown& error) {
            throw Base::Errors::Simple(entryName() + ": " + error.what());
        }
        into.append(resource);
        // An entry for which createPackEntry gave null is cached too; looking it up gives null,
        // the same as not finding it.
        entries.push_back({resource, header});
        addToCache(entries.back());
    }
}

// Calls the loaders without testing that they are set: readPack has already skipped the kinds that
// lack one. A name is required for every type, even one that yields null.
Base::RCRef<Resource> ResourceMgr::createPackEntry(const Base::VariantList& header,
                                                   const std::vector<CacheEntry>& entriesSoFar) {
    const ResourceLoaders& loaders = ResourceLoaders::instance();
    const int32_t type = valueAt(header, 0, Base::Variant::Int, "its type").asInt();
    const std::string name = textValueAt(header, 1, "its name");
    switch (type) {
        case resFile: {
            auto mode = uint32_t(valueAt(header, 2, Base::Variant::Int, "the open mode").asInt());
            // Without a memory copy the file's bytes would stay in the pack under the next header.
            if (!(mode & modeInMemory))
                throw Base::Errors::Simple("A file in a pack must be opened into memory");
            // A writing mode would open a file on disk at a path the pack names.
            if (mode & modeWrite)
                throw Base::Errors::Simple("A file in a pack is only read, never written");
            return Base::RCRef<Resource>(new ResFile(name, mode));
        }
        case resGeometry: {
            ResourceLoaders::GeoNames names{name, textValueAt(header, 2, "the instance name"),
                                            textValueAt(header, 3, "the textures folder"),
                                            textValueAt(header, 4, "the colour name")};
            const ResGeo* sharedWith = nullptr;
            // The first mesh of the name is the one shared: of three entries named alike, the
            // second and the third both take the geometry of the first.
            for (const CacheEntry& entry : entriesSoFar) {
                if (entry.key[0].asInt() == resGeometry && textAt(entry.key, 1) == name) {
                    // The cast relies on the key: an entry whose type is resGeometry was made by
                    // the geometry case of this method.
                    sharedWith = static_cast<const ResGeo*>(entry.resource.get());
                    break;
                }
            }
            Base::RCRef<ResGeo> geometry(new ResGeo);
            loaders.loadGeometry(names, sharedWith, *geometry);
            return geometry;
        }
        case resImage: {
            int32_t flags = valueAt(header, 2, Base::Variant::Int, "the image flags").asInt();
            Base::RCRef<ResImage> image(new ResImage);
            image->image = loaders.loadImage(name, flags);
            return image;
        }
        case resFont: {
            bool flag = valueAt(header, 2, Base::Variant::Bool, "the font flag").asBool();
            Base::RCRef<ResFont> font(new ResFont);
            loaders.loadFont(name, flag, *font);
            return font;
        }
        case resParticle: {
            Base::RCRef<ResParticle> particle(new ResParticle);
            particle->system = loaders.loadParticleSystem(name);
            return particle;
        }
        case resTechnique: {
            TechDefines defines;
            // Defines follow the name in pairs, at 2k and 2k + 1. A header of 6 values gives the
            // pairs 2, 3 and 4, 5; one of 5 values throws, as the second define has no value.
            for (size_t k = 1; 2 * k < header.size(); ++k)
                defines[textValueAt(header, 2 * k, "a define")] =
                    textValueAt(header, 2 * k + 1, "a define's value");
            return Base::RCRef<Resource>(new ResTech(loaders.loadTechnique(name, defines)));
        }
        case resAnimation: return Base::RCRef<Resource>(new ResAnimR(loaders.loadAnimation(name)));
        default: return nullptr;
    }
}
