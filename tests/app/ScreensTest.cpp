// The home screen, its settings panels, the loading screen with the video ad, and the social links.
#include <gtest/gtest.h>

#include "app/GeneralSettings.hpp"
#include "app/GraphicSettings.hpp"
#include "app/HomeScreenController.hpp"
#include "app/LoadScene.hpp"
#include "app/OpenSocialMedia.hpp"
#include "app/ShowAdd.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/services/AdInterstitial.hpp"
#include "engine/ui/UiImage.hpp"
#include "session/MainMenuController.hpp"
#include "tests/app/AppHarness.hpp"

using namespace apptest;

namespace {

// ---------------------------------------------------------------- loading screen

struct Loading {
  AppHarness h;
  GlobalVariables* gv;
  LoadScene* loader;
  ShowAdd* ad;
  zl::Text* percent;
  zl::UiImage* bar;
  Loading(const std::string& name, bool googlePlay, float waitTime, float timeToShowAdd = 0) : h(name) {
    gv = h.sharedState("1.0", googlePlay);
    h.world.keepAcrossLoads(&gv->object());
    percent = h.label("Percent");
    bar = h.world.createObject("Bar")->addComponent<zl::UiImage>();
    ad = h.world.createObject("Ad")->addComponent<ShowAdd>();
    ad->timeToShowAdd = timeToShowAdd;
    loader = h.world.createObject("Loader")->addComponent<LoadScene>();
    loader->waitTime = waitTime;
    loader->showAddScript = ad->ref<ShowAdd>();
    loader->text_LoadingPercent = percent->ref<zl::Text>();
    loader->loadingBar = bar->ref<zl::UiImage>();
  }
  // Only the shared state is kept across the load, so once this is true the tests look at the
  // harness and no longer at percent, bar, ad or loader.
  bool inFlight() const { return h.world.activeSceneName() == "Map_SunValley"; }
};

}  // namespace

TEST(LoadScene, WithNoWaitAndNoAdLoadingStartsInTheSecondFrame) {
  Loading l("load_second", false, 0);
  l.h.frames(1);
  EXPECT_EQ(l.percent->text, "Loading...");
  EXPECT_FALSE(l.loader->hasTriggeredLoading);  // the first frame counts the time below 0
  EXPECT_LT(l.loader->waitTime, 0);
  // Loading starts only in the frame after the counter has dropped below 0; four more frames then
  // carry the load through its stages to the switch.
  l.h.frames(1);
  EXPECT_TRUE(l.loader->hasTriggeredLoading);
  l.h.frames(4);
  EXPECT_TRUE(l.inFlight());
}

TEST(LoadScene, WaitTimeHoldsLoadingBack) {
  Loading l("load_wait", false, 2);
  // Two full seconds only use up the wait. As in the test above, the counter has to be below 0
  // before a later frame starts the load, hence the two extra frames.
  l.h.seconds(2);
  EXPECT_FALSE(l.loader->hasTriggeredLoading);
  l.h.frames(2);
  EXPECT_TRUE(l.loader->hasTriggeredLoading);
}

TEST(LoadScene, PercentTextRoundsHalvesToEven) {
  // The load moves on one stage a frame; set its progress in between and see what the next frame writes.
  for (auto [p, text] : {std::pair{0.125f, "Loading: 12%"}, std::pair{0.135f, "Loading: 14%"}}) {
    Loading l(std::string("load_pct_") + std::to_string(p), false, 0);
    // The second frame creates asyncLoad, and the test needs it to plant a progress value. Stage 1
    // then keeps the load short of the switch while the next frame writes the text.
    l.h.frames(2);
    ASSERT_TRUE(l.loader->asyncLoad);
    EXPECT_EQ(l.percent->text, "Loading: 0%");
    l.loader->asyncLoad->progress = p;
    l.loader->asyncLoad->stage = 1;  // before the switch stage
    l.h.frames(1);
    EXPECT_EQ(l.percent->text, text) << p;
    EXPECT_FLOAT_EQ(l.bar->fillAmount, p);
    EXPECT_FLOAT_EQ(l.loader->loadingPercent, p * 100);
  }
}

TEST(LoadScene, DesktopBuildReportsNoAdAndLoads) {
  // Without the store flag no ad comes, even with an ad time of 0. The ad component must still
  // report that it has initialised and is not showing, or the loader would be held back.
  Loading l("load_desktop", false, 0.5f, 0);
  l.h.frames(1);
  EXPECT_FALSE(l.ad->isShowing);
  EXPECT_TRUE(l.ad->hasInitialized);
  l.h.seconds(1);
  EXPECT_EQ(l.h.ads.adsShown(), 0);
  EXPECT_TRUE(l.inFlight());
}

TEST(LoadScene, AdDuringTheWaitHoldsLoadingUntilItCloses) {
  // A 3 s ad from 1 s on, and 2 s of waiting: loading starts only after the ad, at about 4 s.
  Loading l("load_ad", true, 2.0f, 1.0f);
  l.h.frames(1);
  EXPECT_FALSE(l.ad->isShowing);  // held only until the first frame step asked the service
  // The ad runs from 1 s to about 4 s. The 2.5 s step ends near 3.6 s, after the 2 s wait but
  // inside the ad, so only the ad can hold the load; the 0.6 s step passes its end.
  l.h.seconds(1.1);
  EXPECT_EQ(l.h.ads.adsShown(), 1);
  EXPECT_EQ(l.h.ads.gameId(), "3817265");
  EXPECT_TRUE(l.ad->isShowing);
  EXPECT_TRUE(l.loader->ad_IsShowing);
  l.h.seconds(2.5);
  EXPECT_FALSE(l.loader->hasTriggeredLoading);
  EXPECT_FALSE(l.inFlight());
  l.h.seconds(0.6);  // the ad has closed
  EXPECT_FALSE(l.ad->isShowing);
  l.h.frames(5);
  EXPECT_TRUE(l.inFlight());
  EXPECT_EQ(l.h.ads.adsShown(), 1);
}

TEST(LoadScene, AdStartingWhileHeldAtNinetyPercentKeepsTheScreenUntilItCloses) {
  Loading l("load_held", true, 0.7f, 100);  // the component's own ad request never comes
  ASSERT_TRUE(l.h.framesUntil([&] { return l.loader->hasTriggeredLoading; }));
  l.h.frames(1);   // the load reaches 0.9 at the end of this frame
  // The ad is shown through the service and not by the component, whose own request is 100 s away.
  // The loader must pick it up although it has already started loading.
  l.h.ads.show();  // an ad comes up just then
  l.h.frames(1);
  EXPECT_TRUE(l.loader->ad_IsShowing);
  // 2.5 s is still inside the 3 s ad, so the load stays at 0.9 and the scene must not switch. The
  // further 0.6 s bring the time to 3.1 s, past the end of the ad.
  l.h.seconds(2.5);
  EXPECT_FALSE(l.inFlight());
  EXPECT_EQ(l.percent->text, "Loading: 90%");
  EXPECT_FLOAT_EQ(l.bar->fillAmount, 0.9f);
  l.h.seconds(0.6);  // the 3 s ad is over
  EXPECT_TRUE(l.inFlight());
}

TEST(ShowAdd, TestModeAndTheGameIdSettingReachTheAdService) {
  AppHarness h("ad_testmode");
  h.sharedState("1.0", true);
  h.config.set("adGameId", "1234567");
  auto* ad = h.world.createObject("Ad")->addComponent<ShowAdd>();
  ad->testMode = true;
  ad->timeToShowAdd = 1;
  h.frames(1);
  EXPECT_EQ(h.ads.gameId(), "1234567");
  EXPECT_TRUE(h.ads.testMode());
  h.seconds(1.1);
  ASSERT_TRUE(h.ads.current());
  // The interstitial covers the screen and can be closed once its skip time has passed.
  zl::AdInterstitial* shown = h.ads.current();
  EXPECT_TRUE(ad->isShowing);
  // The two steps put one close() before the skip time and one after it. The early call is
  // ignored; the later one ends the ad, and a frame on its object is gone.
  h.seconds(0.5);
  shown->close();
  EXPECT_TRUE(ad->isShowing) << "closed before the skip time";
  h.seconds(0.6);
  h.ads.current()->close();
  h.frames(1);
  EXPECT_FALSE(ad->isShowing);
  EXPECT_EQ(h.world.find("AdInterstitial"), nullptr);
}

TEST(ShowAdd, EachVisitOfTheLoadingScreenRequestsAnotherAd) {
  AppHarness h("ad_restart");
  // The test writes its own scene file, so that each load of LevelLoader builds a new ShowAdd with
  // a fresh timer of 0.8 s.
  std::ofstream(h.root / "assets" / "scenes" / "LevelLoader.json")
      << R"({"scene": "LevelLoader", "objects": [{"name": "Ad", "components": [{"type": "ShowAdd", "timeToShowAdd": 0.8}]}]})";
  auto* gv = h.sharedState("1.0", true);
  h.world.keepAcrossLoads(&gv->object());
  h.world.loadSceneNow("LevelLoader");
  // 0.8 s of timer and 3 s of ad end at 3.8 s, so the first ad is closed before the scene is
  // loaded again. After that, 1 s is enough for the new timer, and the count goes to 2.
  h.seconds(4.5);
  EXPECT_EQ(h.ads.adsShown(), 1);
  h.world.loadSceneNow("LevelLoader");  // the flight's restart comes back here
  h.seconds(1);
  EXPECT_EQ(h.ads.adsShown(), 2);
}

// ---------------------------------------------------------------- graphics and units panels

namespace {

struct Panels {
  AppHarness h;
  GlobalVariables* gv;
  GraphicSettings* graphics;
  GeneralSettings* general;
  Object* markers[5];
  Object *imperial, *metric;
  Panels(const std::string& name, const std::string& file, bool mobile) : h(name) {
    gv = h.sharedState("1.0", false, mobile, &file);
    Object* o = h.world.createObject("Settings");
    graphics = o->addComponent<GraphicSettings>();
    // The four arrays share one order, and the index is also the quality level the tests expect,
    // so high is 3. Each asset is named after its level, with "_PC" for the desktop set, so the
    // name tells which one was applied.
    const char* levels[5] = {"VeryLowQuality", "LowQuality", "MediumQuality", "HighQuality", "VeryHighQuality"};
    std::string* mobileAssets[5] = {&graphics->veryLowQuality, &graphics->lowQuality, &graphics->mediumQuality,
                                    &graphics->highQuality, &graphics->veryHighQuality};
    std::string* pcAssets[5] = {&graphics->veryLowQuality_PC, &graphics->lowQuality_PC, &graphics->mediumQuality_PC,
                                &graphics->highQuality_PC, &graphics->veryHighQuality_PC};
    ObjectRef* refs[5] = {&graphics->UI_veryLowSelected, &graphics->UI_lowSelected, &graphics->UI_medSelected,
                          &graphics->UI_highSelected, &graphics->UI_veryHighSelected};
    for (int i = 0; i < 5; ++i) {
      *mobileAssets[i] = levels[i];
      *pcAssets[i] = std::string(levels[i]) + "_PC";
      markers[i] = h.world.createObject(std::string("Marker") + levels[i]);
      *refs[i] = markers[i]->ref();
    }
    general = o->addComponent<GeneralSettings>();
    imperial = h.world.createObject("CheckImperial");
    metric = h.world.createObject("CheckMetric");
    general->check_Imperial = imperial->ref();
    general->check_Metric = metric->ref();
  }
  // All five markers are returned at once, so a comparison also catches a second marker left on.
  std::vector<bool> shown() const {
    std::vector<bool> v;
    for (Object* m : markers) v.push_back(m->activeSelf());
    return v;
  }
};

}  // namespace

TEST(GraphicSettings, SavedHighLevelAppliesThePlatformsAssetAtStart) {
  for (bool mobile : {true, false}) {
    Panels p(mobile ? "gfx_phone" : "gfx_pc", "graphics=high\nunits=imperial\n", mobile);
    p.h.quality.setMobile(false);  // the asset follows the shared state's platform flag, not this
    p.h.frames(1);
    EXPECT_EQ(p.h.quality.qualityLevel(), 3);
    EXPECT_EQ(p.h.quality.renderPipelineAsset().name, mobile ? "HighQuality" : "HighQuality_PC");
    EXPECT_EQ(p.shown(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(p.h.settingsFile(), "graphics=high\nunits=imperial\n");
  }
}

TEST(GraphicSettings, VeryLowThenVeryHighKeepsLaterLines) {
  Panels p("gfx_lines", "graphics=medium\nunits=metric\nthird line\n", false);
  p.h.frames(1);
  // Saving replaces only the first line: the units line and a third line that is no setting come
  // back unchanged.
  p.graphics->setToVeryLowQuality();
  EXPECT_EQ(p.h.quality.qualityLevel(), 0);
  EXPECT_EQ(p.h.quality.renderPipelineAsset().name, "VeryLowQuality_PC");
  EXPECT_EQ(p.h.settingsFile(), "graphics=verylow\nunits=metric\nthird line\n");
  p.graphics->setToVeryHightQuality();
  EXPECT_EQ(p.h.quality.qualityLevel(), 4);
  EXPECT_EQ(p.shown(), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(p.gv->settings_Graphics, "graphics=veryhigh");
  EXPECT_EQ(p.graphics->settings_Graphics, "graphics=medium");  // the panel's copy is the start's
  EXPECT_EQ(p.h.settingsFile(), "graphics=veryhigh\nunits=metric\nthird line\n");
}

TEST(GraphicSettings, UnknownLineAppliesAndSavesNothing) {
  Panels p("gfx_unknown", "graphics=ultra\nunits=imperial\n", false);
  // Level 1 and marker 2 do not match each other on purpose. If the start applied any default
  // level for "ultra", at least one of the two would change.
  p.h.quality.setQualityLevel(1);
  for (Object* m : p.markers) m->setActive(false);
  p.markers[2]->setActive(true);
  p.h.frames(1);
  EXPECT_EQ(p.h.quality.qualityLevel(), 1);
  EXPECT_EQ(p.shown(), (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(p.h.settingsFile(), "graphics=ultra\nunits=imperial\n");
}

TEST(GeneralSettings, MetricIsSavedAtOnceAndTheNextFlightShowsIt) {
  Panels p("units_metric", "graphics=medium\nunits=imperial\n", false);
  p.h.frames(1);
  EXPECT_TRUE(p.imperial->activeSelf());
  EXPECT_FALSE(p.metric->activeSelf());
  p.general->setCheck_Metric();
  EXPECT_EQ(p.h.settingsFile(), "graphics=medium\nunits=metric\n");
  EXPECT_FALSE(p.imperial->activeSelf());
  EXPECT_TRUE(p.metric->activeSelf());
  // The file and the check marks are right straight after the call; units_IsMetric is checked only
  // after another frame, and the hub is created after that, so its start sees the new unit.
  p.h.frames(1);
  EXPECT_TRUE(p.gv->units_IsMetric);
  // The flight's hub reads the units when it starts.
  auto* hub = p.h.world.createObject("Hub")->addComponent<MainMenuController>();
  p.h.frames(1);
  EXPECT_TRUE(hub->metricUnits);
  p.general->setCheck_Imperial();
  EXPECT_EQ(p.h.settingsFile(), "graphics=medium\nunits=imperial\n");
  EXPECT_TRUE(p.imperial->activeSelf());
}

TEST(GeneralSettings, ImperialWithATrailingBlankCountsAsMetric) {
  // The line has to match "units=imperial" exactly. The blank breaks the match, and the line then
  // counts as metric, in the check marks as well as in the shared flag.
  Panels p("units_blank", "graphics=medium\nunits=imperial \n", false);
  p.h.frames(2);
  EXPECT_FALSE(p.imperial->activeSelf());
  EXPECT_TRUE(p.metric->activeSelf());
  EXPECT_TRUE(p.gv->units_IsMetric);
}

TEST(GeneralSettings, FailedSaveKeepsTheChoiceAndItsMark) {
  Panels p("units_nofile", "graphics=medium\nunits=imperial\n", false);
  p.h.frames(1);
  // With the file gone the save cannot succeed. It must not create a new file, but the choice in
  // the shared state and the check mark stand all the same.
  std::filesystem::remove(p.h.settingsPath());
  p.general->setCheck_Metric();
  EXPECT_EQ(p.gv->settings_Units, "units=metric");
  EXPECT_TRUE(p.metric->activeSelf());
  EXPECT_FALSE(std::filesystem::exists(p.h.settingsPath()));
}

// ---------------------------------------------------------------- home screen and links

TEST(HomeScreen, VersionPanelsStartAndHeldEscapeQuits) {
  AppHarness h("home");
  auto* gv = h.sharedState("1.2.3", false);
  h.world.keepAcrossLoads(&gv->object());
  auto* version = h.label("Version");
  Object* home = h.world.createObject("HomePanel");
  Object* gfx = h.world.createObject("GraphicsPanel");
  Object* gen = h.world.createObject("GeneralPanel");
  gfx->setActive(false);
  gen->setActive(false);
  auto* c = h.world.createObject("Home")->addComponent<HomeScreenController>();
  c->panel_HomeScreen = home->ref();
  c->panel_GraphicSettings = gfx->ref();
  c->panel_GeneralSettings = gen->ref();
  c->text_VersionNum = version->ref<zl::Text>();
  h.frames(1);
  EXPECT_EQ(version->text, "Version: 1.2.3");
  EXPECT_TRUE(home->activeSelf());  // the scene decides the first panel
  c->openPanel_Graphics();
  // Comparing the three panels together shows that opening one also closes the other two.
  EXPECT_EQ((std::vector<bool>{home->activeSelf(), gfx->activeSelf(), gen->activeSelf()}),
            (std::vector<bool>{false, true, false}));
  c->openPanel_GeneralSettings();
  EXPECT_EQ((std::vector<bool>{home->activeSelf(), gfx->activeSelf(), gen->activeSelf()}),
            (std::vector<bool>{false, false, true}));
  // Escape held with a settings panel open: quits at once.
  h.input->input().setKey(Key::Escape, true);
  h.frames(1);
  EXPECT_TRUE(h.world.quitRequested);
  // The flag is cleared by hand and Escape released before the next frame runs; a key still held
  // would ask to quit again and spoil the last check.
  h.world.quitRequested = false;
  h.input->input().setKey(Key::Escape, false);
  c->openPanel_HomeScreen();
  EXPECT_EQ((std::vector<bool>{home->activeSelf(), gfx->activeSelf(), gen->activeSelf()}),
            (std::vector<bool>{true, false, false}));
  c->startGame();
  h.frames(1);
  EXPECT_EQ(h.world.activeSceneName(), "LevelLoader");
  EXPECT_FALSE(h.world.quitRequested);
}

TEST(OpenSocialMedia, FourButtonsOpenTheConfiguredPagesAndNothingElse) {
  AppHarness h("social");
  h.config.set("socialFacebook", "https://www.facebook.com/zephlan");
  h.config.set("socialTwitter", "https://twitter.com/zephlan");
  h.config.set("socialInstagram", "file:///etc/passwd");  // not a web address: refused
  auto* s = h.world.createObject("Home")->addComponent<OpenSocialMedia>();
  s->openFacebook();
  s->openTwitter();
  s->openInstagram();
  // A refused address and a missing one leave no entry in the browser's list, so the four calls
  // give two pages, compared in the order of the calls.
  s->openYoutube();  // no address set
  EXPECT_EQ(h.browser.opened,
            (std::vector<std::string>{"https://www.facebook.com/zephlan", "https://twitter.com/zephlan"}));
}
