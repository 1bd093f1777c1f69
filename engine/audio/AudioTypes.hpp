#pragma once
// Registers the sound components with the TypeRegistry (scene data names them): AudioSource.
namespace zl {
void registerAudioTypes();
}
