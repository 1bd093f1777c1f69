/*
 * Binds each physics component class to a string name in the shared TypeRegistry, one line per
 * class; a new component class needs its own line here before the registry can know it by name.
 */
#include "engine/physics/PhysicsTypes.hpp"

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsLayerSettings.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/physics/TerrainCollider.hpp"

namespace zl {

void registerPhysicsTypes() {
  auto& r = TypeRegistry::instance();
  r.add<Rigidbody>("Rigidbody");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<CapsuleCollider>("CapsuleCollider");
  r.add<TerrainCollider>("TerrainCollider");
  r.add<MeshCollider>("MeshCollider");
  r.add<HingeJoint>("HingeJoint");
  r.add<PhysicsLayerSettings>("PhysicsLayerSettings");
}

}  // namespace zl
