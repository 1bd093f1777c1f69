/*
 * Registers AudioSource under its scene name; the check makes repeated calls harmless.
 */
#include "engine/audio/AudioTypes.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

void registerAudioTypes() {
  auto& r = TypeRegistry::instance();
  if (!r.has<AudioSource>()) r.add<AudioSource>("AudioSource");
}

}  // namespace zl
