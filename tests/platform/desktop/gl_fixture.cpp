#include "gl_fixture.h"

#include <dlfcn.h>
#include <link.h>

namespace platform::desktop::testing {

void PinLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* out = static_cast<std::vector<std::string>*>(data);
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                out->emplace_back(info->dlpi_name);
            }
            return 0;
        },
        &names);
    for (const auto& name : names) {
        // NOLOAD only takes another reference on a module already mapped; NODELETE keeps it mapped.
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace platform::desktop::testing
