/*
 * Logs one warning built from the component's type, its object's path and the collected names.
 */
#include "core/MissingReferences.hpp"

#include "engine/loop/Log.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace zephlan {

void MissingReferences::warn(const char* type, const zl::Component& on) const {
  if (!missing_.empty()) Log::warning(std::string(type) + " on '" + on.object().path() + "' has no " + missing_);
}

}  // namespace zephlan
