/*
 * Checks how phrase lists become sound sets, which phrase a pedestrian picks, and what happens
 * when it is played with and without sound. The set tests encode lists to bytes and read them
 * back, and the choice test feeds such sets to a pedestrian under varying player characters and
 * cars. The last test writes a real sound file and plays a phrase from a set built by hand.
 */
#include "game/PedestrianTestSupport.h"

#include "game/CharsSoundManager.h"
#include "sound/SoundSource.h"
#include "sound/SoundTestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Encodes the lists and reads them back, also expecting the reader to stop exactly at the end of
// the bytes. A leftover is reported but does not end the test, which goes on with the sets read.
CharSoundSets readSets(const Formats::PhraseListDesc& shared,
                       const std::vector<Formats::PhraseListDesc>& sets) {
    const std::vector<uint8_t> bytes =
        encodedBytes([&](aostream& out) { Formats::writeCharSounds(out, shared, sets); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    CharSoundSets read = readCharSoundSets(in);
    EXPECT_EQ(in.tell(), in.size());
    return read;
}

class PhraseTest : public PedestrianTest {};

}  // namespace

TEST(CharSoundSets, SetsTakeTheSharedListFirstUnderTheirFolder) {
    const CharSoundSets sets =
        readSets({"shared", {{"idle", "idle"}, {"hitching", "hey"}}},
                 {{"man", {{"hitching", "taxi"}, {"hitching_g", "taxi_g"}}},
                  {"woman", {{"money", "thanks"}}},
                  {"man", {{"car", "car"}}}});
    // Four lists give two sets: the shared one is not a set of its own, and the second "man" adds
    // none.
    ASSERT_EQ(sets.size(), 2u);
    const CharSoundSet& man = *sets.at("man");
    // Two phrases come from the shared list, "idle" and "hitching", and "hitching_g" from the
    // set's own.
    EXPECT_EQ(man.phrases.size(), 3u);
    // The shared list's phrase came first and stays.
    EXPECT_EQ(man.phrases.at("hitching")->soundName, "man\\hey");
    EXPECT_EQ(man.phrases.at("hitching_g")->soundName, "man\\taxi_g");
    // The second list named "man" is dropped whole, not merged into the first.
    EXPECT_FALSE(man.has("car"));
    EXPECT_EQ(sets.at("woman")->phrases.at("money")->soundName, "woman\\thanks");
    EXPECT_EQ(sets.at("woman")->phrases.at("money")->volume, 1.0f);
    EXPECT_FALSE(sets.at("woman")->phrases.at("money")->loop);
}

TEST(CharSoundSets, OneListDefinesNoSetsAndACutPayloadIsRefused) {
    // The payload ends right after the name, and the reader still returns an empty result instead
    // of throwing.
    const std::vector<uint8_t> one = encodedBytes([](aostream& out) {
        writeInt32(out, 1);
        writeString(out, "ignored");
    });
    aimstream in(one.data(), int32_t(one.size()));
    EXPECT_TRUE(readCharSoundSets(in).empty());

    std::vector<uint8_t> cut = encodedBytes([](aostream& out) {
        Formats::writeCharSounds(out, {"shared", {{"idle", "idle"}}}, {{"man", {{"a", "b"}}}});
    });
    cut.pop_back();
    aimstream shorter(cut.data(), int32_t(cut.size()));
    EXPECT_THROW(readCharSoundSets(shorter), Base::Errors::Simple);

    // A count of 2147483647 with no bytes behind it has to end in the same exception as the cut
    // payload.
    const std::vector<uint8_t> huge = encodedBytes([](aostream& out) {
        writeInt32(out, 2);
        writeString(out, "shared");
        writeInt32(out, 0x7fffffff);
    });
    aimstream counted(huge.data(), int32_t(huge.size()));
    EXPECT_THROW(readCharSoundSets(counted), Base::Errors::Simple);
}

TEST_F(PhraseTest, ThePhraseFollowsThePlayersCharacterAndCar) {
    CharSoundSets sets = readSets(
        {"shared", {}},
        {{"man",
          {{"hitching", "a"}, {"hitching_g", "b"}, {"money_hatch_b", "c"}, {"money_hatch", "d"},
           {"money_b", "e"}, {"money", "f"}, {"die_bj", "g"}, {"die_sedan", "h"}}}});
    const Base::RCRef<Character> character = pedestrian({30, 0, 0});
    // A bare pointer: sets keeps the ownership.
    character->soundSet = sets.at("man").get();
    struct Case {
        int32_t player;
        std::string car;
        std::string phrase;
        std::string chosen;
    };
    // The player's character picks a suffix: 0 is _b, 1 is _g, 2 is _bj, and 5 has none here. With
    // "money" and the hatch, character 0 gets money_hatch_b; character 1 finds no _g form and
    // falls back to money_hatch. In the sedan, character 0 gets money_b and character 5 plain
    // money. "point" has no form at all, so no phrase is expected.
    const std::vector<Case> cases = {
        {1, "hatch", "hitching", "hitching_g"}, {0, "hatch", "hitching", "hitching"},
        {0, "hatch", "money", "money_hatch_b"}, {1, "hatch", "money", "money_hatch"},
        {0, "sedan", "money", "money_b"},       {5, "sedan", "money", "money"},
        {2, "sedan", "die", "die_bj"},          {1, "sedan", "die", "die_sedan"},
        {0, "hatch", "point", "point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase + " " + c.car);
        PlayerStats::instance().character = c.player;
        host.key = c.car;
        // Cleared so that each case is judged by its own call; the "point" case expects null and
        // must not see the phrase of the case before.
        character->phrase = nullptr;
        character->playPhrase(c.phrase);
        const auto chosen = sets.at("man")->phrases.find(c.chosen);
        EXPECT_EQ(character->phrase,
                  chosen == sets.at("man")->phrases.end() ? nullptr : chosen->second.get());
    }
}

TEST_F(PhraseTest, WithoutSoundOrASetNothingPlaysAndNothingFails) {
    CharSoundSets sets = readSets({"shared", {{"idle", "idle"}}}, {{"man", {}}});
    PhraseSound& idle = *sets.at("man")->phrases.at("idle");
    EXPECT_FALSE(idle.play({1, 2, 3}));
    EXPECT_EQ(idle.source, nullptr);
    // There is no source to move at this point, so the call only has to return.
    idle.follow({1, 2, 3});

    const Base::RCRef<Character> silent = pedestrian({30, 0, 0});
    EXPECT_EQ(silent->soundSet, nullptr);
    silent->playPhrase("idle");
    EXPECT_EQ(silent->phrase, nullptr);
}

namespace {

class PhraseSoundTest : public SoundTesting::SoundTest {};

}  // namespace

TEST_F(PhraseSoundTest, APlayingPhraseIsNotStartedAgain) {
    std::filesystem::create_directories("sounds/man");
    writeSound("man/idle");
    CharSoundSet set;
    // The sound's name carries its folder here, because addPhrase is called directly and no list
    // reader puts the folder in front.
    set.addPhrase("idle", "man\\idle");
    PhraseSound* phrase = set.play("idle", {1, 2, 3});
    ASSERT_NE(phrase, nullptr);
    ASSERT_NE(phrase->source, nullptr);
    EXPECT_TRUE(phrase->source->isPlaying());
    // The refusal comes from the sound still playing, not from a missing file: the same phrase
    // started just above.
    EXPECT_FALSE(phrase->play({4, 5, 6}));
    // Still the set's phrase, though it did not start again.
    EXPECT_EQ(set.play("idle", {4, 5, 6}), phrase);
    EXPECT_EQ(set.play("none", {4, 5, 6}), nullptr);
}
