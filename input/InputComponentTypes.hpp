#pragma once
// Registers the control-input components for scene data. Called once by main and by tests.
namespace zl {
void registerInputComponentTypes();
}
