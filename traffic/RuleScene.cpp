/*
 * Reads the rule scene's text file into segments, chains and signs. Load empties the scene, reads
 * the format id and passes a format-1 stream to ReadBody, which takes the line blocks first and
 * the signs after them. The small readers above each demand a label and then its value, so fields
 * must come in exactly the order the code asks for them. A failure inside leaves by way of Load,
 * which puts its own prefix before the cause.
 */
#include "traffic/RuleScene.h"

#include "core/base/Errors.h"
#include "core/base/TextParser.h"
#include "core/res/HostFile.h"

#include <fstream>
#include <string_view>

namespace PDDCore {

namespace {

using Base::Errors::ParsingError;
using Base::Errors::Simple;
using Base::Parsers::expectToken;

int32_t readWholeNumber(std::istream& stream, std::string_view label) {
    expectToken(stream, label);
    int32_t value = 0;
    if (!(stream >> value)) throw ParsingError("a whole number must follow " + std::string(label));
    return value;
}

std::string readWord(std::istream& stream, std::string_view label) {
    expectToken(stream, label);
    std::string word;
    if (!(stream >> word)) throw ParsingError("a word must follow " + std::string(label));
    return word;
}

std::string readQuoted(std::istream& stream, std::string_view label) {
    expectToken(stream, label);
    std::string text;
    Base::Parsers::readQuotedString(stream, text);
    return text;
}

// The five reads follow the order of the fields in the file; swapping two of them makes the label
// check fail.
Sign readSign(std::istream& stream) {
    Sign sign;
    sign.name = readQuoted(stream, "Name:");
    sign.type = readWholeNumber(stream, "Type:");
    sign.param = readWholeNumber(stream, "Param:");
    sign.controllerA = readQuoted(stream, "ControllerA:");
    sign.controllerB = readQuoted(stream, "ControllerB:");
    return sign;
}

}  // namespace

void Scene::Load(std::istream& stream) {
    // All four containers are emptied together: chains hold indexes into segments, and a chain
    // left from the last scene would point at the wrong pieces or past the end.
    segments.clear();
    signs.clear();
    chains.clear();
    missingChainsSaid.clear();
    const Base::Parsers::ClassicLocale classic(stream);
    try {
        const int32_t format = readWholeNumber(stream, "FormatID:");
        if (format == 0) throw Simple("format no longer support.");
        if (format == 1) ReadBody(stream);
    } catch (const Base::Errors::Unknown& error) {
        throw Simple("PDDCore::Scene::Load failed: " + error.message());
    }
}

void Scene::LoadFile(const std::string& directory) {
    const std::string path = directory + "\\scene.pddscene";
    std::ifstream file(hostPath(path));
    if (!file) Base::writeDiagnostic("PDDCore::Scene::LoadFile: cannot open \"" + path + "\"");
    // A file that cannot be opened reads as empty: its first label is missing.
    Load(file);
}

void Scene::ReadBody(std::istream& stream) {
    const int32_t blockCount = readWholeNumber(stream, "BlockCount:");
    // A block count of zero or less reads no blocks and goes straight on to the signs, unlike a
    // negative sign count, which throws.
    for (int32_t block = 0; block < blockCount; ++block) {
        const std::string name = readWord(stream, "Line:");
        const int32_t type = readWholeNumber(stream, "Type:");
        // The rest of the type's line is free text.
        Base::Parsers::SkipToEof(stream);
        const int32_t pointCount = readWholeNumber(stream, "Points:");
        const std::string blockNumber = "block #" + std::to_string(block);
        // One point makes no segment; n points make n - 1.
        if (pointCount < 2) throw Simple("point count is less than 2: " + blockNumber);

        std::vector<Vector2> points;
        for (int32_t i = 0; i < pointCount; ++i) {
            // The middle number must be there, but it is dropped: the rules work on the ground
            // plane.
            float x = 0, height = 0, z = 0;
            if (!(stream >> x >> height >> z))
                throw ParsingError("three numbers must make point " + std::to_string(i) + " of " +
                                   blockNumber);
            points.push_back({x, z});
        }

        std::vector<int32_t>& chain = chains[name];
        // When a name comes twice, its chain lists the last block alone, while the segments of the
        // earlier block stay in the scene.
        chain.clear();
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            // The index is taken before the segment is added, so it is the one the segment is
            // about to get: with 10 segments there, a line of 4 points gets the chain 10, 11, 12.
            chain.push_back(int32_t(segments.size()));
            segments.push_back({points[i], points[i + 1], type, name});
        }
    }

    const int32_t signCount = readWholeNumber(stream, "SignCount:");
    if (signCount < 0) throw Simple("sign count is negative: " + std::to_string(signCount));
    for (int32_t i = 0; i < signCount; ++i) signs.push_back(readSign(stream));
}

}  // namespace PDDCore
