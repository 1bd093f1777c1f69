#pragma once
// Registers the physics components with the TypeRegistry: "Rigidbody", "BoxCollider", "SphereCollider",
// "CapsuleCollider", "TerrainCollider", "MeshCollider", "HingeJoint". Call once from main and tests.
namespace zl {

void registerPhysicsTypes();

}  // namespace zl
