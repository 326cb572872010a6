/*
 * Turns a SaveGame into one line of words and back. The words carry no names, only their order:
 * the player's figures, four words for each car, the flags and the car index, so format and parse
 * have to change together. parse splits the text, checks the number of words and then takes them
 * one by one through WordReader, which throws at the first bad one; the caller gets a whole
 * SaveGame or an exception.
 */
#include "game/SaveGame.h"

#include "core/base/Errors.h"
#include "core/base/TextParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The words before the cars, per car, and after them.
constexpr size_t leadingWords = 5;
// Owned, fuel, condition and damage.
constexpr size_t wordsPerCar = 4;
// Has to match what parse takes after the cars, the flags and the car index, because WordReader
// does not test for the end.
constexpr size_t trailingWords = 4 + 11 + 1;

void appendFloat(std::string& text, float value) {
    char digits[32];
    // Nine significant digits bring every finite float back exactly: 2.5 is written "2.5", 0.1 as
    // "0.100000001". to_chars ignores the locale, so the decimal sign stays a point.
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9);
    text.append(digits, written.ptr);
}

void appendInt(std::string& text, int32_t value) {
    text += std::to_string(value);
}

// The words are views into the text, which has to outlive them. A run of spaces separates like a
// single one, and a trailing space adds no word.
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && Base::Parsers::isSpace(static_cast<unsigned char>(text[at])))
            ++at;
        const size_t start = at;
        while (at < text.size() && !Base::Parsers::isSpace(static_cast<unsigned char>(text[at])))
            ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

// Takes the words in order; each read names the value it expects, so a refusal says which word
// is bad and why.
class WordReader {
public:
    explicit WordReader(std::vector<std::string_view> words) : words_(std::move(words)) {}

    float number(const char* what, float lowest, float highest) {
        const std::string_view word = next();
        float value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value,
                                                  std::chars_format::general);
        // The end test refuses "1.5x", of which from_chars would take the 1.5; isfinite refuses
        // "inf" and "nan", which it accepts.
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
            refuse(word, what, "is not a number");
        if (!(value >= lowest && value <= highest)) refuse(word, what, "is out of range");
        return value;
    }

    int32_t whole(const char* what, int32_t lowest = std::numeric_limits<int32_t>::min(),
                  int32_t highest = std::numeric_limits<int32_t>::max()) {
        const std::string_view word = next();
        int32_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // Tested before the general case, so that 3000000000 is called out of range and not "not a
        // whole number".
        if (error == std::errc::result_out_of_range) refuse(word, what, "is out of range");
        if (error != std::errc() || end != word.data() + word.size())
            refuse(word, what, "is not a whole number");
        if (value < lowest || value > highest) refuse(word, what, "is out of range");
        return value;
    }

    bool flag(const char* what) { return whole(what, 0, 1) == 1; }

    // A word of digits, or "-" for none.
    std::string damage(const char* what) {
        const std::string_view word = next();
        if (word == "-") return {};
        if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
            refuse(word, what, "is neither digits nor \"-\"");
        return std::string(word);
    }

private:
    // Relies on parse having checked the count. Once a word is taken, taken_ is its number counted
    // from 1, as refuse reports it.
    std::string_view next() { return words_[taken_++]; }

    [[noreturn]] void refuse(std::string_view word, const char* what, const char* fault) const {
        // A damaged file can hold one huge word; the message quotes its first 40 characters.
        std::string shown(word.substr(0, 40));
        if (word.size() > shown.size()) shown += "...";
        throw Base::Errors::Simple("word " + std::to_string(taken_) + " \"" + shown + "\" (" +
                                   what + ") " + fault);
    }

    std::vector<std::string_view> words_;
    size_t taken_ = 0;
};

}  // namespace

std::string SaveGame::format() const {
    std::string text;
    appendFloat(text, tariffFactor);
    text += ' ';
    appendInt(text, money);
    text += ' ';
    appendInt(text, earned);
    text += ' ';
    appendInt(text, character);
    text += ' ';
    appendFloat(text, playTime);
    text += ' ';
    for (const Car& car : cars) {
        text += car.owned ? "1 " : "0 ";
        appendFloat(text, car.fuel);
        text += ' ';
        appendFloat(text, car.condition);
        text += "  ";
        text += car.damageText.empty() ? std::string("-") : car.damageText;
        text += ' ';
    }
    for (bool flag : briefingExplained) text += flag ? "1 " : "0 ";
    for (bool flag : hintShown) text += flag ? "1 " : "0 ";
    appendInt(text, carIndex);
    return text;
}

SaveGame SaveGame::parse(std::string_view text, std::span<const float> tankCapacities) {
    std::vector<std::string_view> words = wordsOf(text);
    // Three cars take 5 + 4 * 3 + 16 = 33 words. A save made with another number of cars is
    // refused here, before a word is read into the wrong field.
    const size_t expected = leadingWords + wordsPerCar * tankCapacities.size() + trailingWords;
    if (words.size() != expected)
        throw Base::Errors::Simple("holds " + std::to_string(words.size()) + " words where " +
                                   std::to_string(tankCapacities.size()) + " cars take " +
                                   std::to_string(expected));
    constexpr float largest = std::numeric_limits<float>::max();
    WordReader in(std::move(words));
    SaveGame save;
    // The lowest value allowed is the smallest positive float, so zero is refused: the factor is a
    // divisor of the fare rate.
    save.tariffFactor =
        in.number("tariff factor", std::numeric_limits<float>::denorm_min(), largest);
    save.money = in.whole("money");
    save.earned = in.whole("earned");
    save.character = in.whole("character", 0, 2);
    save.playTime = in.number("play time", 0, largest);
    for (float tank : tankCapacities) {
        Car& car = save.cars.emplace_back();
        car.owned = in.flag("owned");
        // The capacities have to come in the order of the saved cars, since each car's fuel is
        // checked against the tank at its own position.
        car.fuel = in.number("fuel", 0, tank);
        car.condition = in.number("condition", 0, 1);
        car.damageText = in.damage("damage");
    }
    for (bool& flag : save.briefingExplained) flag = in.flag("briefing flag");
    for (bool& flag : save.hintShown) flag = in.flag("hint flag");
    // With three cars the index may be 0 to 2; with none the range is empty and any index is
    // refused.
    save.carIndex = in.whole("car index", 0, int32_t(tankCapacities.size()) - 1);
    return save;
}
