#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/CameraManager.hpp"
#include "cameras/CameraTypes.hpp"
#include "cameras/IntroCam.hpp"
#include "engine/render/Camera.hpp"
#include "glider/Paraglider2.hpp"
#include "tests/cameras/CameraTestScene.hpp"

using namespace zephlan;
using zephlan::testing::CameraTestScene;

namespace {

enum View { Third, First, Persp, Crash, Intro };
const char* kViewNames[] = {"third person", "first person", "perspective", "crash", "intro"};

// The glider with its manager, the five cameras, the pilot's neck and the crash camera's holder. The
// intro mover and the flight model only carry the flags the manager reads; their own logic is off.
struct ManagerScene : CameraTestScene {
  Object* glider = world.createObject("Glider");
  Object* neck = world.createObject("neck", glider);
  Object* holder = world.createObject("CrashCamHolder");
  Paraglider2* flight = nullptr;
  IntroCam* intro = nullptr;
  CameraManager* m = nullptr;
  std::vector<Camera*> cams;  // by View

  ManagerScene() {
    glider->setTag("mainPlayer");
    flight = glider->addComponent<Paraglider2>();
    flight->setEnabled(false);
    Object* introObject = world.createObject("IntroCamera");
    intro = introObject->addComponent<IntroCam>();
    intro->setEnabled(false);
    m = glider->addComponent<CameraManager>();
    for (const char* name : kViewNames) {
      Object* o = world.createObject(name, std::string(name) == "crash" ? holder : nullptr);
      cams.push_back(o->addComponent<Camera>());
      cams.back()->setEnabled(false);
    }
    cams[Intro]->setEnabled(true);  // as the scene leaves them
    cams[Third]->transform().setPosition(Vec3(10, 520, -30));
    m->camera_3rdPerson = cams[Third]->ref<Camera>();
    m->camera_1stPerson = cams[First]->ref<Camera>();
    m->camera_Perspective = cams[Persp]->ref<Camera>();
    m->camera_Crashed = cams[Crash]->ref<Camera>();
    m->camera_Intro = cams[Intro]->ref<Camera>();
    m->introCam_Script = intro->ref<IntroCam>();
    m->paragliderScript = flight->ref<Paraglider2>();
    m->neck = neck->ref();
    m->crashCamHolder = holder->ref();
  }

  View selected() const {
    const bool flags[] = {m->isCamera_3rdPerson, m->isCamera_1stPerson, m->isCamera_Perspective, m->isCamera_Crashed,
                          m->isCamera_Intro};
    int set = 0, which = -1;
    for (int i = 0; i < 5; ++i)
      if (flags[i]) ++set, which = i;
    EXPECT_EQ(set, 1) << "exactly one view flag";
    return static_cast<View>(which);
  }
  // The one camera that is on.
  View shown() const {
    int on = 0, which = -1;
    for (int i = 0; i < 5; ++i)
      if (cams[i]->enabled()) ++on, which = i;
    EXPECT_EQ(on, 1) << "exactly one camera on";
    return static_cast<View>(which);
  }
  // Past the intro: the hand-over to the chase view has been made and shows.
  void flyPastIntro() {
    frame();
    frame();
  }
};

}  // namespace

TEST(CameraManager, IntroHoldsItsViewThenHandsOverToTheChaseViewOnce) {
  ManagerScene s;
  s.intro->isCamActive = true;
  s.frame();
  EXPECT_EQ(s.selected(), Intro);
  EXPECT_TRUE(s.hub->isIntroCamActive);
  // Neither the key nor the views' buttons leave the intro while it flies.
  s.tapFrame(Key::T);
  EXPECT_EQ(s.selected(), Intro);
  s.m->setToFirstPerson();
  s.frame();
  EXPECT_EQ(s.selected(), Intro);
  EXPECT_EQ(s.shown(), Intro);

  s.intro->isCamActive = false;
  s.frame();
  EXPECT_EQ(s.selected(), Third);
  EXPECT_TRUE(s.m->introCamFinished);
  EXPECT_FALSE(s.hub->isIntroCamActive);
  EXPECT_EQ(s.shown(), Intro) << "the cameras follow a selection on the next frame";
  s.frame();
  EXPECT_EQ(s.shown(), Third);
  // Once handed over, a view chosen later stays chosen.
  s.m->setToFirstPerson();
  s.frames(3);
  EXPECT_EQ(s.selected(), First);
  EXPECT_EQ(s.shown(), First);
}

TEST(CameraManager, TheKeyAndTheMenuButtonCycleFirstThirdPerspective) {
  ManagerScene s;
  s.flyPastIntro();
  ASSERT_EQ(s.shown(), Third);
  struct Step {
    bool byMenu;
    View next;
  };
  // T and the hub's toggleCamera (the menu's button) take the same turn.
  for (Step st : {Step{false, Persp}, Step{false, First}, Step{true, Third}, Step{true, Persp}, Step{false, First},
                  Step{false, Third}}) {
    if (st.byMenu) {
      s.hub->toggleCamera();
      s.frame();
    } else {
      s.tapFrame(Key::T);
    }
    EXPECT_EQ(s.selected(), st.next) << kViewNames[st.next];
    s.frame();
    EXPECT_EQ(s.shown(), st.next) << kViewNames[st.next];
  }
  EXPECT_EQ(s.hub->mainPlayer.get(), s.glider);
}

TEST(CameraManager, EachViewShowsItsCameraAndOnlyFirstPersonHidesTheHead) {
  struct Case {
    View view;
    Vec3 neck;
  };
  for (Case c :
       {Case{Third, Vec3(1)}, Case{First, Vec3(0)}, Case{Persp, Vec3(1)}, Case{Crash, Vec3(1)}, Case{Intro, Vec3(1)}}) {
    ManagerScene s;
    s.flyPastIntro();
    s.neck->transform().setLocalScale(Vec3(0.5f));
    if (c.view == First) s.m->setToFirstPerson();
    if (c.view == Persp) s.m->setToPerspective();
    if (c.view == Third) s.m->setTo3rdPerson();
    if (c.view == Crash) s.flight->isCrashed = true;
    if (c.view == Intro) s.intro->isCamActive = true;
    s.frames(2);
    EXPECT_EQ(s.shown(), c.view) << kViewNames[c.view];
    EXPECT_EQ(s.neck->transform().localScale(), c.neck) << kViewNames[c.view];
  }
  // Out of first person the head comes back.
  ManagerScene s;
  s.flyPastIntro();
  s.m->setToFirstPerson();
  s.frames(2);
  s.tapFrame(Key::T);
  s.frame();
  EXPECT_EQ(s.shown(), Third);
  EXPECT_EQ(s.neck->transform().localScale(), Vec3(1));
}

TEST(CameraManager, SeveralFlagsFromTheSceneLastSwitchWinsToggleTakesTheFirst) {
  struct Case {
    std::vector<View> set;
    View shown;   // every matching switch runs in the order third, first, perspective, crash, intro
    View toggle;  // toggleCameras tests first, third, perspective
  };
  const Case cases[] = {
      {{Third, First}, First, Third}, {{First, Persp}, Persp, Third}, {{Third, Persp}, Persp, Persp},
      {{Third, Intro}, Intro, Persp}, {{Persp, Crash}, Crash, First},
  };
  for (const Case& c : cases) {
    ManagerScene s;
    s.flyPastIntro();
    s.m->isCamera_3rdPerson = false;
    for (View v : c.set) {
      if (v == Third) s.m->isCamera_3rdPerson = true;
      if (v == First) s.m->isCamera_1stPerson = true;
      if (v == Persp) s.m->isCamera_Perspective = true;
      if (v == Crash) s.m->isCamera_Crashed = true;
      if (v == Intro) s.m->isCamera_Intro = true;
    }
    s.frame();
    EXPECT_EQ(s.shown(), c.shown) << kViewNames[c.shown];
    EXPECT_EQ(s.neck->transform().localScale(), c.shown == First ? Vec3(0) : Vec3(1));
    s.m->toggleCameras();
    EXPECT_EQ(s.selected(), c.toggle) << kViewNames[c.toggle];
  }
}

TEST(CameraManager, ACrashHoldsTheCrashCameraWhereTheChaseCameraWas) {
  ManagerScene s;
  s.flyPastIntro();
  s.m->setToFirstPerson();
  s.frames(2);
  const Vec3 chaseAtCrash = s.cams[Third]->transform().position();
  s.flight->isCrashed = true;
  s.frame();
  EXPECT_EQ(s.selected(), Crash);
  EXPECT_TRUE(s.m->grabCrashPosition);
  EXPECT_EQ(s.m->crashPosition, chaseAtCrash);
  // The holder was placed before the capture: it reaches the point on the next frame, with the camera.
  EXPECT_EQ(s.holder->transform().position(), Vec3(0));
  EXPECT_EQ(s.shown(), First);
  s.cams[Third]->transform().setPosition(Vec3(999, 0, 0));  // the chase rig moves on; the capture does not
  s.frame();
  EXPECT_EQ(s.shown(), Crash);
  EXPECT_EQ(s.holder->transform().position(), chaseAtCrash);

  // For good: no key, button or toggle leaves it.
  s.tapFrame(Key::T);
  s.hub->toggleCamera();
  s.m->setTo3rdPerson();
  s.frames(3);
  EXPECT_EQ(s.selected(), Crash);
  EXPECT_EQ(s.shown(), Crash);
  EXPECT_EQ(s.holder->transform().position(), chaseAtCrash);
  EXPECT_EQ(s.m->crashPosition, chaseAtCrash);
}
