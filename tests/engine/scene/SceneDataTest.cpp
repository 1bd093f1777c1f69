/*
 * Writes scene and template files into temporary assets, loads them into a World and checks the
 * fields, references, error messages, scene switches and dumps that result. The fixture supplies
 * two scenes to work with: One has a hub with an arm below it and an object placed from a
 * template, and Two has a single object. Recorder components log their life-cycle calls in a
 * journal shared by the tests, from which the order of calls is read. The tests of broken files
 * load Two first and then a bad scene, so that they can also show that a failed load leaves the
 * running scene alone.
 */
#include <gtest/gtest.h>

#include "TestComponents.hpp"
#include "engine/scene/SceneLoader.hpp"

using namespace zl;
using namespace zltest;

// GoogleTest makes a new fixture for each test, so the files are written afresh each time. The
// journal outlives the fixture and has to be cleared here, or entries from an earlier test would
// shift the positions that are checked.
class SceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestTypes();
    journal().clear();
    assets.write("templates/puff.json",
                 R"({"object": {"name": "Puff", "components": [{"type": "Recorder", "label": "puff"}]}})");
    // Hub's own component refers to Hub/Arm, which stands further down in the file, so a reference
    // must work whatever the order of the objects. The template puff is used in two ways: as a
    // reference held in a field, and as an object placed in the scene with its label overridden.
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
  // The target and peer fields hold the same path, "Hub/Arm". The first gives the object itself,
  // the second the Recorder found on it.
  EXPECT_EQ(r->target.get(), hub->findChild("Arm"));
  EXPECT_EQ(r->peer->label, "arm");
  EXPECT_NEAR(r->curve.evaluate(0.5f), 5, 1e-5);
  ASSERT_EQ(r->items.size(), 2u);
  EXPECT_EQ(r->spawnTemplate.name, "puff");
  // The template's own label is "puff"; the override in the scene wins for this one copy.
  EXPECT_EQ(world.find("PlacedPuff")->getComponent<Recorder>()->label, "placed");
  EXPECT_EQ(world.activeSceneName(), "One");
  // Every on-creation ran before any on-enable.
  EXPECT_EQ(journal()[0], "hub.create");
  // The scene has three recorders (hub, arm and the placed puff), so entries 0 to 2 are
  // on-creation calls and entry 3 is the first on-enable.
  EXPECT_EQ(journal()[3], "hub.enable");
}

TEST_F(SceneData, AnOptionalComponentReferenceIsNoneWhereTheObjectLacksIt) {
  // A scene that takes either of two templates refers into both with "path?".
  assets.write("scenes/Optional.json", R"({"objects": [
    {"name": "Hub", "components": [{"type": "Recorder", "peer": "Bare?"}],
     "children": [{"name": "Arm", "components": [{"type": "Recorder", "label": "arm", "peer": "Hub/Arm?"}]}]},
    {"name": "Bare"}]})");
  World world;
  world.loadSceneNow("Optional");
  EXPECT_FALSE(world.find("Hub")->getComponent<Recorder>()->peer);
  Object* arm = world.find("Hub/Arm");
  // The mark changes nothing where the component exists: Arm's reference leads back to its own
  // Recorder.
  EXPECT_EQ(arm->getComponent<Recorder>()->peer.get(), arm->getComponent<Recorder>());
  // Without the mark a missing component is still an error; a missing object always is.
  for (const char* peer : {"Bare", "Nowhere?"}) {
    assets.write("scenes/Bad.json", std::string(R"({"objects": [{"name": "Hub", "components": [{"type": "Recorder",
      "peer": ")") + peer + R"("}]}, {"name": "Bare"}]})");
    World w;
    EXPECT_THROW(w.loadSceneNow("Bad"), SceneError) << peer;
  }
}

TEST_F(SceneData, BrokenFilesFailWithFileObjectAndField) {
  struct Case {
    const char* body;
    const char* mustSay;
  };
  // Each body breaks one thing: an unknown field, text in a number field, an unknown component
  // type, a path to no object and a template with no file. A misspelt field such as "sped" is an
  // error, not ignored, since the value meant for "speed" would otherwise be lost without a word.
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
    // A scene has to be running before the bad load, or there would be nothing to show that it
    // stays.
    world.loadSceneNow("Two");
    try {
      world.loadSceneNow("Bad");
      // Without this line, a load that wrongly succeeds would pass over the message checks in the
      // catch block unreported.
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

// Hostile files: nesting no stack could hold, templates that include themselves, bad tokens and
// values out of their field's range. Each ends in a short error naming file, object and field, and
// the running scene stays.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int levels) {
  // Built by loops, so the depth costs no stack here. With "[", "1", "]" and 2 levels the result
  // is [[1]].
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

TEST_F(SceneData, HostileFilesFailWithAShortErrorNamingFileObjectAndField) {
  // Each level opens an object and its children array, and each "]}" closes one such pair. The
  // innermost children array stays empty.
  std::string deepObjects;
  for (int i = 0; i < 6000; ++i) deepObjects += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
  for (int i = 0; i < 6000; ++i) deepObjects += "]}";
  assets.write("templates/self.json", R"({"object": {"name": "Self", "children": [{"template": "self"}]}})");
  // Ping and pong include each other, so a check that compares a template only with the one
  // directly around it would miss the loop.
  assets.write("templates/ping.json", R"({"object": {"name": "Ping", "children": [{"template": "pong"}]}})");
  assets.write("templates/pong.json", R"({"object": {"name": "Pong", "children": [{"template": "ping"}]}})");
  auto hub = [](const std::string& fields) {
    return R"({"objects": [{"name": "Hub", "components": [{"type": "Recorder", )" + fields + "}]}]}";
  };
  struct Case {
    std::string body;
    std::vector<std::string> mustSay;
  };
  // The numbers sit just past different limits. 1e999 is too large even for a double, while 1e39
  // fits a double but not a float, whose largest value is about 3.4e38. 4294967296 is 2^32, one
  // more than 32 unsigned bits hold. The label with 200 brackets is refused for its type, not its
  // depth, and its message must quote the value cut short.
  const Case cases[] = {
      {R"({"objects": [)" + deepObjects + "]}", {"object 'L0/", "nested deeper than"}},
      {hub(R"("speed": )" + nested("[", "1", "]", 100000)), {"object 'Hub'", "field 'speed'", "nested deeper than"}},
      {R"({"objects": [{"name": "Hub", "children": [{"template": "self"}]}]})",
       {"object 'Hub/Self'", "includes itself ('self' -> 'self')"}},
      {R"({"objects": [{"name": "Hub", "children": [{"template": "ping"}]}]})",
       {"object 'Hub/Ping'", "field 'template'", "includes itself ('ping' -> 'pong' -> 'ping')"}},
      {hub(R"("speed": 1e999)"), {"object 'Hub'", "component 'Recorder'", "field 'speed'", "too large", "1e999"}},
      {R"({"objects": [{"name": 5}]})", {"object (unnamed)", "field 'name'", "expected text, got a number 5"}},
      {R"({"objects": [{"name": "Hub", "children": [{"name": ["A"]}]}]})", {"object in 'Hub'", "field 'name'"}},
      {hub(R"("tint": "#zzzzzz")"), {"object 'Hub'", "field 'tint'", "#zzzzzz"}},
      {hub(R"("tint": "#-1-1-1")"), {"object 'Hub'", "field 'tint'", "#-1-1-1"}},
      {R"({"objects": [{"name": "Hub", "layer": 4294967296}]})", {"object 'Hub'", "field 'layer'", "4294967296"}},
      {R"({"objects": [{"name": "Hub", "position": [0, 1e39, 0]}]})", {"object 'Hub'", "field 'position'", "range"}},
      {hub(R"("curve": [[0, 0], [1e308, 1]])"), {"object 'Hub'", "field 'curve'", "range"}},
      {hub(R"("offset": [1e308, 0, 0])"), {"object 'Hub'", "field 'offset'", "range"}},  // as a hinge axis reads
      {hub(R"("count": 4294967296)"), {"object 'Hub'", "field 'count'", "range"}},
      {hub(R"("mask": [4294967296])"), {"object 'Hub'", "field 'mask'", "range"}},
      {hub(R"("mask": -1)"), {"object 'Hub'", "field 'mask'", "range"}},
      {hub(R"("label": )" + nested("[", "", "]", 200)), {"object 'Hub'", "field 'label'", "an array [[[[", "..."}},
  };
  for (auto& c : cases) {
    assets.write("scenes/Bad.json", c.body);
    World world;
    world.loadSceneNow("Two");
    try {
      world.loadSceneNow("Bad");
      ADD_FAILURE() << "loaded: " << c.body.substr(0, 200);
    } catch (const SceneError& e) {
      std::string m = e.what();
      // rfind with position 0 matches only at the very start, so the message must begin with the
      // path of the scene file.
      EXPECT_EQ(m.rfind(SceneLoader::scenePath("Bad"), 0), 0u) << m;
      for (auto& say : c.mustSay) EXPECT_NE(m.find(say), std::string::npos) << "wanted: " << say << "\n" << m;
      // Some bodies run to more than 200000 characters; the limit proves that the message does not
      // quote them whole.
      EXPECT_LT(m.size(), 400u) << m.substr(0, 400);
    }
    EXPECT_EQ(world.activeSceneName(), "Two");
    EXPECT_NE(world.find("Other"), nullptr);
  }
}

// The same checks for values built in memory, which never went through the file parse.
TEST_F(SceneData, HostileValuesInMemoryFailToo) {
  // Each pass moves the value so far into a new array of one element, so the nested part is not
  // copied again at each of the 20000 levels.
  nlohmann::json deep = 1;
  for (int i = 0; i < 20000; ++i) deep = nlohmann::json::array({std::move(deep)});
  World world;
  const nlohmann::json scene = {
      {"objects", {{{"name", "Hub"}, {"components", {{{"type", "Recorder"}, {"speed", deep}}}}}}}};
  try {
    world.loader().buildFromJson(scene, "memory");
    ADD_FAILURE() << "built";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than"), std::string::npos) << e.what();
  }
  EXPECT_THROW(world.loader().templateFromJson("deep", deep), SceneError);
  // A template that includes itself, made in memory and placed by code.
  assets.write("templates/loop.json", R"({"object": {"name": "Loop", "children": [{"template": "loop"}]}})");
  // This call stands outside the try block because loading such a template is expected to work:
  // the loop is found when the template is placed.
  TemplateRef loop = world.loader().loadTemplate("loop");
  try {
    world.instantiate(loop, Vec3(0), Quat(1, 0, 0, 0), nullptr);
    ADD_FAILURE() << "instantiated";
  } catch (const SceneError& e) {
    EXPECT_NE(std::string(e.what()).find("includes itself"), std::string::npos) << e.what();
  }
  // The outer Loop object could have been made before the loop was noticed, so a failed placement
  // must also remove what it had built.
  EXPECT_EQ(world.find("Loop"), nullptr);  // nothing left behind
}

TEST_F(SceneData, LoadsReplaceEverythingButTheKeptObject) {
  World world;
  world.loadSceneNow("One");
  Object* hub = world.find("Hub");
  world.keepAcrossLoads(hub->findChild("Arm"));  // keeping a child keeps its root
  // The placed object is destroyed by the switch, so it is held by a reference, which can be
  // tested afterwards. Hub is kept, so its plain pointer remains good for the comparison below.
  ObjectRef puff = world.find("PlacedPuff")->ref();
  world.loadScene("Two");
  EXPECT_EQ(world.activeSceneName(), "One");  // switches at the end of the frame
  world.frame(0.02);
  EXPECT_EQ(world.activeSceneName(), "Two");
  EXPECT_FALSE(puff);
  EXPECT_EQ(world.find("Hub"), hub);
  EXPECT_NE(world.find("Other"), nullptr);
  // The two roots are Hub, carried over with Arm still below it, and Other from the new scene.
  EXPECT_EQ(world.rootObjects().size(), 2u);
}

TEST_F(SceneData, HeldBackgroundLoadStopsAtNineTenthsUntilAllowed) {
  World world;
  world.loadSceneNow("One");
  auto op = world.loadSceneAsync("Two");
  // Set before the first frame runs, since a frame could otherwise finish the load and switch
  // scenes.
  op->allowSceneActivation = false;
  for (int i = 0; i < 10; ++i) world.frame(0.02);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(world.activeSceneName(), "One");
  op->allowSceneActivation = true;
  // Once allowed, the waiting load needs just one more frame to finish and make its scene the
  // active one.
  world.frame(0.02);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(world.activeSceneName(), "Two");
}

TEST_F(SceneData, DumpsAreIdenticalForIdenticalRuns) {
  // Each run has its own World, the same seed and the same 30 steps of 1/60 s, so nothing may
  // differ between the two. A dump that depended on addresses or on state left by the first run
  // would show up here.
  auto run = [] {
    World world;
    world.random.reseed(9);
    world.loadSceneNow("One");
    for (int i = 0; i < 30; ++i) world.frame(1.0 / 60);
    return world.loader().dump().dump();
  };
  std::string a = run(), b = run();
  EXPECT_EQ(a, b);
  // Two empty dumps would be equal as well, so this looks for a value known to come from Hub's
  // recorder.
  EXPECT_NE(a.find("\"speed\":2.5"), std::string::npos);
}
