#pragma once
// Registers the flight session components for scene data. Called once by main and by tests.
namespace zl {
void registerSessionTypes();
}
