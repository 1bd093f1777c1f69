#include <gtest/gtest.h>

#include "TestComponents.hpp"
#include "engine/scene/SceneLoader.hpp"

using namespace zl;
using namespace zltest;

class SceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestTypes();
    journal().clear();
    assets.write("templates/puff.json",
                 R"({"object": {"name": "Puff", "components": [{"type": "Recorder", "label": "puff"}]}})");
    assets.write("scenes/One.json", R"({"objects": [
      {"name": "Hub", "tag": "mainMenu", "position": [1, 2, 3],
       "components": [{"type": "Recorder", "label": "hub", "speed": 2.5, "count": 3, "flag": true,
                       "offset": [0, 1, 0], "target": "Hub/Arm", "peer": "Hub/Arm",
                       "curve": [[0, 0], [1, 10, 0, 0]], "items": ["Hub", "Hub/Arm"], "spawnTemplate": "puff"}],
       "children": [{"name": "Arm", "components": [{"type": "Recorder", "label": "arm"}]}]},
      {"template": "puff", "name": "PlacedPuff", "position": [0, 5, 0],
       "overrides": {"": {"Recorder": {"label": "placed"}}}}]})");
    assets.write("scenes/Two.json",
                 R"({"objects": [{"name": "Other", "components": [{"type": "Recorder", "label": "two"}]}]})");
  }
  TempAssets assets;
};

TEST_F(SceneData, FieldsAndReferencesLoad) {
  World world;
  world.loadSceneNow("One");
  Object* hub = world.findWithTag("mainMenu");
  ASSERT_NE(hub, nullptr);
  auto* r = hub->getComponent<Recorder>();
  EXPECT_EQ(r->speed, 2.5f);
  EXPECT_EQ(r->count, 3);
  EXPECT_TRUE(r->flag);
  EXPECT_EQ(r->target.get(), hub->findChild("Arm"));
  EXPECT_EQ(r->peer->label, "arm");
  EXPECT_NEAR(r->curve.evaluate(0.5f), 5, 1e-5);
  ASSERT_EQ(r->items.size(), 2u);
  EXPECT_EQ(r->spawnTemplate.name, "puff");
  EXPECT_EQ(world.find("PlacedPuff")->getComponent<Recorder>()->label, "placed");
  EXPECT_EQ(world.activeSceneName(), "One");
  // Every on-creation ran before any on-enable.
  EXPECT_EQ(journal()[0], "hub.create");
  EXPECT_EQ(journal()[3], "hub.enable");
}

TEST_F(SceneData, BrokenFilesFailWithFileObjectAndField) {
  struct Case {
    const char* body;
    const char* mustSay;
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "Hub", "components": [{"type": "Recorder", "sped": 1}]}]})", "field 'sped'"},
      {R"({"objects": [{"name": "Hub", "components": [{"type": "Recorder", "speed": "fast"}]}]})", "field 'speed'"},
      {R"({"objects": [{"name": "Hub", "components": [{"type": "Nope"}]}]})", "component 'Nope'"},
      {R"({"objects": [{"name": "Hub", "components": [{"type": "Recorder", "target": "Hub/Missing"}]}]})",
       "Hub/Missing"},
      {R"({"objects": [{"name": "Hub", "components": [{"type": "Recorder", "spawnTemplate": "nothing"}]}]})",
       "nothing"},
  };
  for (auto& c : cases) {
    assets.write("scenes/Bad.json", c.body);
    World world;
    world.loadSceneNow("Two");
    try {
      world.loadSceneNow("Bad");
      ADD_FAILURE() << "loaded: " << c.body;
    } catch (const SceneError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("Bad.json"), std::string::npos) << m;
      EXPECT_NE(m.find("object 'Hub'"), std::string::npos) << m;
      EXPECT_NE(m.find(c.mustSay), std::string::npos) << m;
    }
    EXPECT_EQ(world.activeSceneName(), "Two");  // the old scene stays
    EXPECT_NE(world.find("Other"), nullptr);
  }
}

TEST_F(SceneData, LoadsReplaceEverythingButTheKeptObject) {
  World world;
  world.loadSceneNow("One");
  Object* hub = world.find("Hub");
  world.keepAcrossLoads(hub->findChild("Arm"));  // keeping a child keeps its root
  ObjectRef puff = world.find("PlacedPuff")->ref();
  world.loadScene("Two");
  EXPECT_EQ(world.activeSceneName(), "One");  // switches at the end of the frame
  world.frame(0.02);
  EXPECT_EQ(world.activeSceneName(), "Two");
  EXPECT_FALSE(puff);
  EXPECT_EQ(world.find("Hub"), hub);
  EXPECT_NE(world.find("Other"), nullptr);
  EXPECT_EQ(world.rootObjects().size(), 2u);
}

TEST_F(SceneData, HeldBackgroundLoadStopsAtNineTenthsUntilAllowed) {
  World world;
  world.loadSceneNow("One");
  auto op = world.loadSceneAsync("Two");
  op->allowSceneActivation = false;
  for (int i = 0; i < 10; ++i) world.frame(0.02);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(world.activeSceneName(), "One");
  op->allowSceneActivation = true;
  world.frame(0.02);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(world.activeSceneName(), "Two");
}

TEST_F(SceneData, DumpsAreIdenticalForIdenticalRuns) {
  auto run = [] {
    World world;
    world.random.reseed(9);
    world.loadSceneNow("One");
    for (int i = 0; i < 30; ++i) world.frame(1.0 / 60);
    return world.loader().dump().dump();
  };
  std::string a = run(), b = run();
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("\"speed\":2.5"), std::string::npos);
}
