#pragma once
// The "profile" module: the user profile with its wallet and inventory records. Comes after "data".

#include <engine/di/module.h>

namespace fw::profile {

engine::di::Module MakeModule();

}  // namespace fw::profile
