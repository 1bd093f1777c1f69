#pragma once
// Keeps exactly one of the flight scene's five cameras on (intro, chase, first person, perspective,
// crash), cycles the player's three views on T or the menu's camera button, forces the intro view while
// the intro camera flies and the crash view after a crash, and hides the pilot's head in first person.
// Sits on the glider (tag "mainPlayer").
#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Camera;
}  // namespace zl

namespace zephlan {

class IntroCam;
class Paraglider2;
class MainMenuController;

class CameraManager : public Component {
 public:
  // The selected view: the operations always set exactly one and clear the other four.
  bool isCamera_3rdPerson = false;
  bool isCamera_1stPerson = false;
  bool isCamera_Perspective = false;
  bool isCamera_Crashed = false;
  bool isCamera_Intro = false;
  Ref<Camera> camera_3rdPerson;
  Ref<Camera> camera_1stPerson;
  Ref<Camera> camera_Perspective;
  Ref<Camera> camera_Crashed;
  Ref<Camera> camera_Intro;
  Ref<IntroCam> introCam_Script;      // its isCamActive holds the intro view
  ObjectRef neck;                     // the pilot's neck (the head hangs on it): scaled to nothing in first person
  Vec3 scale_1{1, 1, 1};              // neck scale in every other view
  Vec3 scale_0{0, 0, 0};              // neck scale in first person
  Vec3 crashPosition{0, 0, 0};        // where the crash camera's holder stands
  Ref<Paraglider2> paragliderScript;  // its isCrashed forces the crash view
  bool grabCrashPosition = false;     // crashPosition has been captured
  ObjectRef crashCamHolder;
  bool introCamFinished = false;  // the hand-over from intro to chase view has been made

  void onStart() override;
  void onUpdate() override;

  // Bound to the scene's controls (toggleCameras also through the hub's toggleCamera).
  void toggleCameras();
  void setTo3rdPerson();
  void setToPerspective();
  void setToFirstPerson();

  static void reflect(TypeBuilder<CameraManager>& t);

 private:
  enum class View { ThirdPerson, FirstPerson, Perspective, Crashed, Intro };
  void select(View v);
  void switchTo(View v);
  bool viewForced() const;  // the intro flies or the glider has crashed

  ObjectRef mainMenuController;
  Ref<MainMenuController> mainMenuControllerScript;
};

}  // namespace zephlan
