#include "platform/GLResources.h"

#include <regex>

namespace Platform {

// The shader's own main runs first under another name; the comparison numbers are those of the
// render state, on alpha in steps of 1/255.
std::string withAlphaTest(const std::string& source) {
    static const std::regex output(R"(\bout\s+vec4\s+(\w+)\s*;)");
    std::smatch match;
    if (!std::regex_search(source, match, output)) return source;
    return "#define main ffShaderMain\n#line 1\n" + source +
           "\n#undef main\n"
           "bool ffAlphaPasses(float alpha) {\n"
           "    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n"
           "    float reference = floor(ffAlphaTest.x * 255.0 + 0.5);\n"
           "    switch (int(ffAlphaTest.y)) {\n"
           "        case 1: return false;\n"
           "        case 2: return a < reference;\n"
           "        case 3: return a == reference;\n"
           "        case 4: return a <= reference;\n"
           "        case 5: return a > reference;\n"
           "        case 6: return a != reference;\n"
           "        case 7: return a >= reference;\n"
           "        default: return true;\n"
           "    }\n"
           "}\n"
           "void main() {\n"
           "    ffShaderMain();\n"
           "    if (!ffAlphaPasses(" + match[1].str() + ".a)) discard;\n"
           "}\n";
}

}  // namespace Platform
