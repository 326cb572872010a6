/*
 * Turns a described rule scene into labelled text: a format line, the counted painted lines, then
 * the counted signs. Names and texts are checked as they are written, and a failed check throws,
 * so the caller gets a complete text or none.
 */
#include "formats/RuleSceneWriter.h"

#include "core/base/Errors.h"
#include "core/base/TextParser.h"

#include <algorithm>
#include <sstream>

namespace Formats {

namespace {

// The cast matters for bytes above 127, which would be negative where char is signed.
bool holdsWhiteSpace(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return Base::Parsers::isSpace(static_cast<unsigned char>(c));
    });
}

// A line name is read as one word.
const std::string& checkedName(const std::string& name) {
    if (name.empty() || holdsWhiteSpace(name))
        throw Base::Errors::Simple("ruleSceneText failed: a line name must be one word: " +
                                   Base::Parsers::quoteString(name));
    return name;
}

// A quoted text is read as one word between quotes.
std::string quoted(const std::string& text) {
    // An empty text passes here, unlike an empty line name, because the quotes still mark its
    // place.
    if (holdsWhiteSpace(text))
        throw Base::Errors::Simple("ruleSceneText failed: a sign's text holds white space: " +
                                   Base::Parsers::quoteString(text));
    return Base::Parsers::quoteString(text);
}

void writeBlock(std::ostream& out, const RuleBlockDesc& block) {
    out << "Line: " << checkedName(block.name) << "\n";
    if (block.points.size() < 2)
        throw Base::Errors::Simple("ruleSceneText failed: line " + block.name +
                                   " has fewer than two points");
    out << "Type: " << block.type << "\n";
    out << "Points: " << block.points.size() << "\n";
    // The point's second coordinate goes into the third place: (3, 7) becomes "3 0 7".
    for (const Vector2& p : block.points) out << p.x << " 0 " << p.y << "\n";
}

void writeSign(std::ostream& out, const PDDCore::Sign& sign) {
    out << "Name: " << quoted(sign.name) << "\n";
    out << "Type: " << sign.type << "\n";
    out << "Param: " << sign.param << "\n";
    out << "ControllerA: " << quoted(sign.controllerA) << "\n";
    out << "ControllerB: " << quoted(sign.controllerB) << "\n";
}

}  // namespace

std::string ruleSceneText(const RuleSceneDesc& scene) {
    std::ostringstream text;
    // Another global locale could group digits, making a count of 1234 into "1,234", or use a
    // decimal comma. It is set before any number is written.
    text.imbue(std::locale::classic());
    text.precision(9);
    text << "FormatID: 1\n";
    text << "BlockCount: " << scene.blocks.size() << "\n";
    for (const RuleBlockDesc& block : scene.blocks) writeBlock(text, block);
    text << "SignCount: " << scene.signs.size() << "\n";
    for (const PDDCore::Sign& sign : scene.signs) writeSign(text, sign);
    return text.str();
}

}  // namespace Formats
