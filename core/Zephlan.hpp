#pragma once
// The simulator's components live in namespace zephlan, apart from the engine's zl, and build on the
// engine's names.
namespace zl {}

namespace zephlan {
using namespace ::zl;
}  // namespace zephlan
