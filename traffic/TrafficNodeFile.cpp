/*
 * Saves and restores the ground positions of a structure's axes as text: a count, then one "id
 * (x,y)" line for each axis. SynchronizeFrom only moves axes the structure already has and creates
 * none, so the network must be loaded before it runs. writeTrafficNodeFile gathers the whole text
 * in memory first and then replaces the file in one go.
 */
#include "traffic/TrafficNodeFile.h"

#include "core/base/Errors.h"
#include "core/base/FileReplace.h"
#include "core/base/TextParser.h"
#include "traffic/Structure.h"

#include <locale>
#include <sstream>

namespace Traffic {

namespace {

// A decimal whole number in the C locale; anything else is a missed token naming what was
// expected and what stood there.
int32_t readWholeNumber(std::istream& in, const char* what) {
    // The caller's locale is put back before the result is tested, so a failed read restores it
    // too.
    const std::locale saved = in.imbue(std::locale::classic());
    int32_t value = 0;
    in >> value;
    in.imbue(saved);
    if (in) return value;
    // Without clearing the failed state, the read of the offending token would yield nothing.
    in.clear();
    std::string found;
    in >> found;
    throw Base::Errors::Parsers::MissedToken(what, found);
}

}  // namespace

void Structure::SynchronizeTo(std::ostream& out) const {
    std::ostringstream text;
    // A locale with a decimal comma would make "1,5,2,5" of a pair; the classic one writes
    // 1.5,2.5.
    text.imbue(std::locale::classic());
    text << "count=" << axes.size() << '\n';
    out << text.str() << std::flush;
    for (const auto& [id, axis] : axes) {
        text.str({});
        text << id << " (" << axis.x << ',' << axis.y << ")\n";
        out << text.str();
    }
}

void Structure::SynchronizeFrom(std::istream& in) {
    try {
        Base::Parsers::expectToken(in, "count");
        Base::Parsers::expectToken(in, Base::Parsers::Tokens::equals);
        const int32_t count = readWholeNumber(in, "count");
        for (int32_t i = 0; i < count; ++i) {
            const int32_t idx = readWholeNumber(in, "axis id");
            Vector2 position;
            Base::Parsers::readVec2(in, position);
            const auto found = axes.find(idx);
            if (found == axes.end())
                throw Base::Errors::Simple("has no axis with idx == " + std::to_string(idx));
            // Positions are applied as they are read: a failure further on leaves the earlier axes
            // moved.
            found->second.x = position.x;
            found->second.y = position.y;
        }
    } catch (const Base::Errors::Unknown& failure) {
        throw Base::Errors::Simple("Structure::SynchronizeFrom() failed: " + failure.message());
    }
}

bool writeTrafficNodeFile(const Structure& structure, const std::string& path) {
    std::ostringstream text;
    structure.SynchronizeTo(text);
    if (!Base::replaceFile(path, text.str())) return true;
    Base::writeDiagnostic(path + ": the traffic node positions could not be written");
    return false;
}

}  // namespace Traffic
