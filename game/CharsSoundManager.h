#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Vector3.h"
#include "core/entity/Entity.h"

#include <map>
#include <memory>
#include <string>

namespace Sound {
class SoundSource;
}

// One phrase a pedestrian can say: a sound of the sound system, played where the pedestrian is.
struct PhraseSound {
    std::string soundName;
    float volume = 1.0f;
    bool loop = false;
    // Found again at every play and follow, so sounds loaded later are heard.
    Sound::SoundSource* source = nullptr;

    // Starts the sound at the position unless it is still playing; false when it did not start
    // (playing already, or no sound: sound off or no such file).
    bool play(const Vector3& position);
    // Moves the sound without starting it.
    void follow(const Vector3& position);
};

// The phrases of one kind of voice, by key.
class CharSoundSet {
public:
    virtual ~CharSoundSet() = default;

    // A key already present keeps its first phrase.
    void addPhrase(const std::string& key, const std::string& soundName);
    bool has(const std::string& key) const { return phrases.count(key) != 0; }
    // The phrase of that key, played; null when the set has none.
    PhraseSound* play(const std::string& key, const Vector3& position);

    std::map<std::string, std::unique_ptr<PhraseSound>> phrases;
};

using CharSoundSets = std::map<std::string, std::unique_ptr<CharSoundSet>>;

// The payload of "res": a count of lists N; when N > 1 a shared list (a label, a count, key and
// file pairs), then N - 1 named sets of pairs. Each set holds the shared phrases first, then its
// own, as "<set name>\<file>"; a set name given twice keeps its first set. A payload cut short
// or a count past the data throws Base::Errors::Simple.
CharSoundSets readCharSoundSets(aistream& in);

// The pedestrians' voices, "glob\ChrsSndMgr".
class CharsSoundManager : public Entity {
    BASE_OBJECT(CharsSoundManager)
public:
    Base::RCRef<Base::Object> clone() const override;
    void execute() override {}
    void realize() override {}
    // "res": the sets.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void enable() override;
    void disable() override;

    // The set of that name; null when there is none.
    CharSoundSet* findSet(const std::string& name) const;

    // The live "glob\ChrsSndMgr"; null when there is none.
    static CharsSoundManager* instance();

    CharSoundSets sets;
};
