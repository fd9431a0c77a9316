/*
 * Sorts modules so that each follows the modules it names in its after list, and tells whether one
 * module may use another. OrderModules checks the names first and then walks the links
 * depth-first; ModuleMayUse follows the same links on the ordered result. The results point into
 * the caller's module list, which must stay alive and unmoved.
 */
#include <engine/di/module.h>

#include <algorithm>
#include <map>

namespace engine::di {
namespace {

// Null for a name not in the list, as happens with provided modules.
const Module* FindModule(const std::vector<const Module*>& modules, std::string_view name) {
    for (const Module* m : modules) {
        if (m->name == name) {
            return m;
        }
    }
    return nullptr;
}

}  // namespace

// Names in provided count as already in place: they may be named in after, but must not be listed
// again.
std::vector<const Module*> OrderModules(const ModuleList& modules, const std::vector<std::string>& provided) {
    std::map<std::string_view, const Module*> byName;
    for (const Module& m : modules) {
        if (m.name.empty()) {
            throw ModuleError("a module has no name");
        }
        const bool isProvided = std::find(provided.begin(), provided.end(), m.name) != provided.end();
        if (isProvided || !byName.emplace(m.name, &m).second) {
            throw ModuleError("module \"" + m.name + "\" is listed twice");
        }
    }
    // Needs the complete byName, since a module may name one that stands later in the list.
    for (const Module& m : modules) {
        for (const std::string& before : m.after) {
            const bool isProvided = std::find(provided.begin(), provided.end(), before) != provided.end();
            if (!isProvided && !byName.contains(before)) {
                throw ModuleError("module \"" + m.name + "\" comes after \"" + before +
                                  "\", which is not in the module list");
            }
        }
    }
    // Depth-first in list order: a module is placed once everything it comes after is placed.
    enum class Mark { None, Visiting, Done };
    std::map<std::string_view, Mark> marks;
    std::vector<const Module*> ordered;
    std::vector<std::string_view> path;
    std::function<void(const Module&)> visit = [&](const Module& m) {
        // A first visit creates the entry as None.
        Mark& mark = marks[m.name];
        if (mark == Mark::Done) {
            return;
        }
        if (mark == Mark::Visiting) {
            std::string cycle;
            // The path may begin with modules that only lead to the cycle, so the text starts at
            // the repeated one: path X, A, B meeting A gives "A" -> "B" -> "A".
            auto start = std::find(path.begin(), path.end(), std::string_view(m.name));
            for (auto it = start; it != path.end(); ++it) {
                cycle += "\"" + std::string(*it) + "\" -> ";
            }
            throw ModuleError("modules form a cycle: " + cycle + "\"" + m.name + "\"");
        }
        mark = Mark::Visiting;
        path.push_back(m.name);
        for (const std::string& before : m.after) {
            // Provided names are not in byName and need no placing.
            if (auto it = byName.find(before); it != byName.end()) {
                visit(*it->second);
            }
        }
        path.pop_back();
        marks[m.name] = Mark::Done;
        ordered.push_back(&m);
    };
    // For the list C (after A), A, B the result is A, C, B.
    for (const Module& m : modules) {
        visit(m);
    }
    return ordered;
}

// Links count indirectly too: if C comes after B and B after A, C may use A. A provided module
// matches by name, but nothing is followed beyond it.
bool ModuleMayUse(const std::vector<const Module*>& ordered, const Module& module, std::string_view other) {
    std::vector<const Module*> pending{&module};
    std::vector<std::string_view> seen;
    while (!pending.empty()) {
        const Module* m = pending.back();
        pending.pop_back();
        for (const std::string& before : m->after) {
            if (before == other) {
                return true;
            }
            // Each name is followed once, even when several modules share it.
            if (std::find(seen.begin(), seen.end(), std::string_view(before)) == seen.end()) {
                seen.push_back(before);
                if (const Module* next = FindModule(ordered, before)) {
                    pending.push_back(next);
                }
            }
        }
    }
    return false;
}

}  // namespace engine::di
