// Every scene-data field and operation of the glider components is registered under its exact name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/TypeRegistry.hpp"
#include "glider/GliderTypes.hpp"

using namespace zephlan;

namespace {

// One row of the table below: a registered type name with the field and operation names the
// registry must know for it. The order of names carries no meaning, since each is looked up on its
// own.
struct Expected {
  const char* type;
  std::vector<std::string> fields, operations;
};

TEST(GliderRegistration, FieldsAndOperationsByExactName) {
  // Fills the registry that the loop below reads through TypeRegistry::instance(). The test
  // registers the types itself, so it also passes when run alone, without the fixtures that make
  // the same call.
  registerGliderTypes();
  // Names are matched as exact strings, so spellings such as hightAdjustMultiplier or ridgedBody
  // must stay as registered. Adding, removing or renaming a field on a component means changing
  // its row too. An empty field list is still a check: HeightAboveGround must register no fields.
  const std::vector<Expected> all = {
      {"Paraglider2",
       {"isPaused",
        "isSlewMode",
        "speed",
        "speed_Ground",
        "maxSpeed",
        "speedRatio",
        "speedRatio_Adjusted",
        "curve_SpeedRatio",
        "curve_Drag",
        "curve_Gravity",
        "curve_Gravity1",
        "dragRatio",
        "gravityRatio",
        "glideRatio",
        "gravity",
        "gravity_Current",
        "altitude",
        "altitude_Last",
        "altitude_Change",
        "verticalSpeed",
        "verticalSpeedWorldSpace",
        "verticalSpeedWorldSpaceSmooth",
        "verticalSpeedWorldSpaceSmoothMultiplier",
        "position_Start",
        "position",
        "position_Last",
        "positionWorld",
        "positionWorld_Last",
        "horizontal_Change",
        "eulerAnglesZ",
        "currentWorldBank",
        "bank",
        "speed_BasedOnAltChange",
        "speed_BasedOnAltChange_Multiplier",
        "verticalSpeed_BasedOnSpeed",
        "verticalSpeed_BasedOnSpeed_Multiplier",
        "drag_Max",
        "drag_Current",
        "speedBrake",
        "speedBrake_Multiplier",
        "framesToCount",
        "framesToCount_Current",
        "framesToCount_TimeBetween",
        "framesToCount_MinTime",
        "rotationSpeed_X",
        "rotationSpeed_Y",
        "rotationSpeed_Z",
        "yaw_Strength",
        "hingeHolder",
        "hinge1_Base",
        "hinge1",
        "hinge1_Centerpoint",
        "hinge2_Base",
        "hinge2",
        "hinge2_Centerpoint",
        "rotation",
        "distance_X_FromCenter",
        "distance_Z_FromCenter",
        "mainMenuController",
        "onGround",
        "isCrashed",
        "altitudeOnCrash",
        "rayCastGroundScript",
        "heightAboveGround",
        "heightOfRayCastObject",
        "hightAdjustMultiplier",
        "landing_Multiplier",
        "minStallSpeed",
        "fullOnStallSpeed",
        "stallRatio",
        "paragliderHolder",
        "flight_Status",
        "flight_Distance",
        "flight_Time",
        "current_EulerAngels",
        "paint1",
        "paint2",
        "paint3",
        "paint4",
        "paint5",
        "paint6",
        "crashPosition"},
       {"setPaint"}},
      {"RayCastGround", {"heightAboveGround", "terrainHeight", "hitPoint", "mask"}, {}},
      {"BelowGroundTest", {"isBellowTerrain", "mask"}, {}},
      {"HeightAboveGround", {}, {}},
      {"AddForce",
       {"paragliderScript",
        "input_BrakeLeft",
        "input_BrakeRight",
        "thrust_LeftRight",
        "input_Brakes",
        "thrust_Brakes",
        "input_Accelerator",
        "thrust_Accelerator",
        "input_WightShift_Left",
        "input_WightShift_Right",
        "thrust_WightShift_Left",
        "thrust_WightShift_Right",
        "rb_HingeHolder",
        "rb_Hinge",
        "rb_HingeHolder2",
        "rb_Hinge2",
        "mainMenu",
        "inputManagerScript",
        "inputSmoothMultiplier",
        "windInteractionScript",
        "windInteractionStrength",
        "hing_eulerAngles",
        "paraglider_EulerAngels"},
       {}},
      {"HingeBase", {"paragliderScript", "ridgedBody", "startingAngularDrag", "ridgedBody_Hinge1", "startingMass"}, {}},
      {"HingeRotator", {"hingJoint"}, {}},
      {"HingeHolder_Position", {"paraglider"}, {}},
  };
  for (const auto& e : all) {
    // The lookup gives null for an unknown type, and the lines below dereference the result. Hence
    // ASSERT here: it ends the whole test at the first missing type, leaving later rows unchecked,
    // while the EXPECT checks carry on and report every mismatch.
    const TypeInfo* info = TypeRegistry::instance().find(e.type);
    ASSERT_NE(info, nullptr) << e.type;
    // The count catches fields registered but not listed, which the lookups by name cannot see. If
    // HingeRotator gained a second field, hingJoint would still be found, but 2 against 1 fails
    // here. Together the two checks prove an exact match only while no name is listed twice in a
    // row.
    EXPECT_EQ(info->fields.size(), e.fields.size()) << e.type;
    for (const auto& f : e.fields) EXPECT_NE(info->field(f), nullptr) << e.type << "." << f;
    // Operations are checked by name alone, without a count, so an extra one does not fail the
    // test. For a type with an empty list this loop runs zero times.
    for (const auto& o : e.operations) EXPECT_NE(info->operation(o), nullptr) << e.type << "." << o;
  }
}

}  // namespace
