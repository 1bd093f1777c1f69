#pragma once
// Registers the atmosphere components for scene data. Called once by main and by tests.
namespace zl {
void registerAtmosphereTypes();
}
