#pragma once
// Registers the glider's components (flight model, ground rays, control rig) for scene data.
// Called once by main and by tests.
namespace zl {
void registerGliderTypes();
}
