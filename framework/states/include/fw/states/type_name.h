#pragma once
// Readable type names for log lines and error messages.

#include <string>
#include <typeinfo>

namespace fw::states {

// The class name without its namespaces ("RunState" for drill::RunState); template arguments are kept.
std::string SimpleTypeName(const std::type_info& type);
// The full name with namespaces ("drill::RunState").
std::string FullTypeName(const std::type_info& type);

template <class T>
std::string SimpleTypeName() {
    return SimpleTypeName(typeid(T));
}
template <class T>
std::string FullTypeName() {
    return FullTypeName(typeid(T));
}

}  // namespace fw::states
