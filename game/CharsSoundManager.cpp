/*
 * Keeps the pedestrians' phrases by voice and plays them through the sound system. The "res"
 * payload becomes named sets, each a map from key to phrase; a caller gets the manager from
 * instance(), a set from findSet() and then plays a key at a position. A phrase stores its sound's
 * name and looks the source up at each use, so it stays silent while there is no sound system.
 */
#include "game/CharsSoundManager.h"

#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "sound/SoundSource.h"
#include "sound/SoundSystem.h"

BASE_REGISTER_CLASS(CharsSoundManager, "CharsSoundManager", Entity)

namespace {

// The smallest pair: two empty strings.
constexpr int32_t pairBytes = 2;

Sound::SoundSource* findSound(const std::string& name) {
    Sound::SoundSystem* sounds = Sound::SoundSystem::instance();
    return sounds ? sounds->getSound(name) : nullptr;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs readPairs(aistream& in, const char* what) {
    const int32_t count = readInt32(in);
    checkCountFits(in, count, pairBytes, what);
    Pairs pairs;
    for (int32_t i = 0; i < count; ++i) {
        std::string key = readString(in);
        // The key is read in its own statement above because C++ leaves the order of evaluating
        // arguments open, and the key comes first in the stream.
        pairs.emplace_back(std::move(key), readString(in));
    }
    return pairs;
}

}  // namespace

bool PhraseSound::play(const Vector3& position) {
    source = findSound(soundName);
    // A phrase still sounding returns here with its volume, position and loop untouched; follow()
    // is the way to move it.
    if (!source || source->isPlaying()) return false;
    source->setVolume(volume);
    source->setPosition(position);
    source->setLoop(loop);
    source->play();
    return true;
}

void PhraseSound::follow(const Vector3& position) {
    source = findSound(soundName);
    if (!source) return;
    source->setVolume(volume);
    source->setPosition(position);
    source->setLoop(loop);
}

void CharSoundSet::addPhrase(const std::string& key, const std::string& soundName) {
    if (has(key)) return;
    auto phrase = std::make_unique<PhraseSound>();
    phrase->soundName = soundName;
    phrases[key] = std::move(phrase);
}

PhraseSound* CharSoundSet::play(const std::string& key, const Vector3& position) {
    const auto found = phrases.find(key);
    if (found == phrases.end()) return nullptr;
    // The result is dropped on purpose of the contract: a returned phrase means that the key
    // exists, not that its sound started.
    found->second->play(position);
    return found->second.get();
}

CharSoundSets readCharSoundSets(aistream& in) {
    CharSoundSets sets;
    const int32_t lists = readInt32(in);
    // With a count of 1 there is no named set to receive the shared list, so the list stays
    // unread.
    if (lists <= 1) return sets;
    // Each further list holds at least a name and a count.
    checkCountFits(in, lists - 1, 5, "the phrase lists");
    // The shared list's label is read only to move the stream on to its pairs.
    readString(in);
    const Pairs shared = readPairs(in, "the shared phrases");
    for (int32_t i = 1; i < lists; ++i) {
        const std::string setName = readString(in);
        const Pairs own = readPairs(in, "a set's phrases");
        // Tested after the pairs are read, so that a repeated name still leaves the stream at the
        // start of the next set.
        if (sets.count(setName)) continue;
        auto set = std::make_unique<CharSoundSet>();
        // addPhrase keeps the first phrase of a key, so a shared phrase wins over the set's own
        // one. In a set "man" the file "hi" becomes "man\hi", which gives each voice its own
        // recording of a shared phrase.
        for (const Pairs* list : {&shared, &own})
            for (const auto& [key, file] : *list) set->addPhrase(key, setName + "\\" + file);
        sets[setName] = std::move(set);
    }
    return sets;
}

// The maps own their phrases through unique_ptr, so each set and phrase is built anew. A copied
// source pointer does no work: play() and follow() look it up again first.
Base::RCRef<Base::Object> CharsSoundManager::clone() const {
    Base::RCRef<CharsSoundManager> copy(new CharsSoundManager);
    for (const auto& [name, set] : sets) {
        auto copied = std::make_unique<CharSoundSet>();
        for (const auto& [key, phrase] : set->phrases)
            copied->phrases[key] = std::make_unique<PhraseSound>(*phrase);
        copy->sets[name] = std::move(copied);
    }
    return copy;
}

void CharsSoundManager::init(aistream& in, const Base::Name& parameter, int32_t) {
    static const Base::Name res("res");
    // The assignment happens after the whole payload is read; if reading throws, the old sets
    // remain.
    if (parameter == res) sets = readCharSoundSets(in);
}

void CharsSoundManager::enable() {
    joinHostChannel(executeChannelName(), *this);
}

void CharsSoundManager::disable() {
    leaveHostChannel(executeChannelName(), *this);
}

CharSoundSet* CharsSoundManager::findSet(const std::string& name) const {
    const auto found = sets.find(name);
    return found == sets.end() ? nullptr : found->second.get();
}

CharsSoundManager* CharsSoundManager::instance() {
    EntityMng* entities = EntityMng::instance();
    if (!entities) return nullptr;
    const Base::RCRef<HEntity> handle = entities->find(Base::Name("glob\\ChrsSndMgr"));
    // An entity of another class under that name also gives null. The pointer is not owning, so it
    // must not be kept beyond the entity's life.
    return handle ? dynamic_cast<CharsSoundManager*>(handle->entity()) : nullptr;
}
