#pragma once
// An installer whose bindings are a function: a test's project or scene bindings written in place.

#include <engine/di/installer.h>

#include <functional>
#include <utility>

namespace test_support {

class FnInstaller final : public engine::di::Installer {
  public:
    explicit FnInstaller(std::function<void(engine::di::Container&)> fn) : fn_(std::move(fn)) {}
    void InstallBindings(engine::di::Container& c) override { fn_(c); }

  private:
    std::function<void(engine::di::Container&)> fn_;
};

}  // namespace test_support
