/*
 * Turns type information into readable names by demangling, then cutting off the leading scopes.
 */
#include <fw/states/type_name.h>

#include <engine/di/type_info.h>

#include <string_view>

namespace fw::states {

std::string FullTypeName(const std::type_info& type) {
    return engine::di::Demangle(type);
}

// For "drill::Box<app::Item>" start becomes 7 and the "::" inside the brackets is passed over,
// giving "Box<app::Item>". A name without scopes is returned whole.
std::string SimpleTypeName(const std::type_info& type) {
    const std::string full = FullTypeName(type);
    // The last "::" outside template brackets starts the simple name.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && full[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return full.substr(start);
}

}  // namespace fw::states
