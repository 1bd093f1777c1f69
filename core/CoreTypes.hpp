#pragma once
// Registers the shared-state components for scene data. Called once by main and by tests.
namespace zl {
void registerCoreTypes();
}
