#pragma once
// Type identity and readable type names for the container. Each type has one TypeInfo for the whole
// program (a function-local static), so the container keys its tables on the pointer.

#include <string>
#include <typeinfo>

namespace engine::di {

// The readable C++ name of a type ("fw::app::AppController"), namespaces included.
std::string Demangle(const std::type_info& info);

class TypeInfo {
  public:
    explicit TypeInfo(const std::type_info& info) : info_(&info), name_(Demangle(info)) {}
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    const std::string& Name() const { return name_; }
    const std::type_info& Std() const { return *info_; }

  private:
    const std::type_info* info_;
    std::string name_;
};

template <class T>
const TypeInfo* TypeOf() {
    static const TypeInfo info(typeid(T));
    return &info;
}

template <class T>
const std::string& TypeName() {
    return TypeOf<T>()->Name();
}

}  // namespace engine::di
