#pragma once
// The "techart" module: the eye-movement settings asset, bound in the project container for the eye
// behaviours' injection. The Bezier tools need no binding.

#include <engine/di/module.h>

namespace fw::techart {

engine::di::Module MakeModule();

}  // namespace fw::techart
