/*
 * Runs the settings component against real files in a temporary folder and compares the exact
 * bytes on disk with the strings held in memory. The fixture first points the persistent data path
 * at a folder of its own; start() then adds the component to a World and runs one frame, after
 * which the fields, the file and the last logged error are checked. That path is shared by the
 * whole process, so it has to be set before start() and is reset after each test. A changed
 * settings_Units shows in units_IsMetric only once another frame has run, which is why several
 * tests step the World again before checking it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CoreTypes.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/World.hpp"

namespace fs = std::filesystem;
using namespace zephlan;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    registerCoreTypes();
    // A parameterised test's name holds a "/": one folder per test, not a folder inside another.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // For example "ReadsLinesAndRewritesOnlyShortFiles/Metric" becomes
    // "ReadsLinesAndRewritesOnlyShortFiles_Metric".
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id keeps two test processes running at the same time out of each other's folder.
    root = fs::temp_directory_path() / ("zl_settings_" + std::to_string(::getpid()) + "_" + name);
    // Clears what an aborted run may have left under the same name; a leftover settings file would
    // turn a first-run test into a second-run one.
    fs::remove_all(root);
    fs::create_directories(root / "data");
    Paths::setPersistentDataPath((root / "data").string());
  }
  void TearDown() override {
    fs::remove_all(root);
    // Emptied so that no later test in this process is left pointing at the deleted folder.
    Paths::setPersistentDataPath("");
  }
  std::string rootName() { return root.string(); }

  // Where the file lands: beside the data dir, its name holding the backslash.
  fs::path filePath() const { return root / "data\\mainSettings.txt"; }
  // Binary mode puts "\r\n", a lone "\r" and a byte order mark on disk as given. The stream is a
  // temporary, so the file is flushed and closed by the end of the statement, before any component
  // opens it.
  void writeFile(const std::string& bytes) { std::ofstream(filePath(), std::ios::binary) << bytes; }
  std::string readFile() const {
    std::ifstream in(filePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The single frame lets the component start, so on return the file has been read, created or
  // rewritten. The World owns the component: the pointer must not be used after `w` is gone.
  GlobalVariables* start(World& w) {
    Object* o = w.createObject("GlobalVariables");
    o->setTag("globalVariables");
    auto* gv = o->addComponent<GlobalVariables>();
    w.frame(0.02);
    return gv;
  }

  fs::path root;
};

TEST_F(SettingsFile, FirstRunCreatesDefaultsBesideTheDataDirectory) {
  World w;
  GlobalVariables* gv = start(w);
  EXPECT_EQ(gv->settingsFilePath, (root / "data").string() + "\\mainSettings.txt");
  EXPECT_EQ(readFile(), "graphics=medium\nunits=imperial\n");
  EXPECT_FALSE(fs::exists(root / "data" / "mainSettings.txt"));  // not inside the directory
  EXPECT_EQ(gv->settings_Graphics, "graphics=medium");
  EXPECT_EQ(gv->settings_Units, "units=imperial");
  EXPECT_FALSE(gv->units_IsMetric);
}

// One input file and what must come of it. The metric column is true for every second line that is
// not exactly "units=imperial": a capital letter, a trailing blank or an empty line all count as
// metric.
struct ReadCase {
  const char* name;
  std::string file;
  std::string graphics, units;
  bool metric;
  std::string fileAfter;  // the file after creation ("" = unchanged)
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsRead : public SettingsFile, public ::testing::WithParamInterface<ReadCase> {};

// An empty fileAfter demands that the input survive byte for byte, including its line ends and
// byte order mark, so reading alone must not normalise a file.
TEST_P(SettingsRead, ReadsLinesAndRewritesOnlyShortFiles) {
  const ReadCase& c = GetParam();
  writeFile(c.file);
  World w;
  GlobalVariables* gv = start(w);
  EXPECT_EQ(gv->settings_Graphics, c.graphics);
  EXPECT_EQ(gv->settings_Units, c.units);
  EXPECT_EQ(gv->units_IsMetric, c.metric);
  EXPECT_EQ(readFile(), c.fileAfter.empty() ? c.file : c.fileAfter);
}

// "\n", "\r\n" and a lone "\r" each end a line, and a leading byte order mark is not part of the
// first one. A file is short when it has fewer than two lines: "graphics=high\n" has one and gains
// an empty second line, while "graphics=high\n\n" already has two and is left alone. With no lines
// at all, both are written empty, giving "\n\n".
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRead,
    ::testing::Values(
        ReadCase{"Metric", "graphics=high\nunits=metric\n", "graphics=high", "units=metric", true, ""},
        ReadCase{"CrLf", "graphics=low\r\nunits=imperial\r\n", "graphics=low", "units=imperial", false, ""},
        ReadCase{"LoneCr", "graphics=low\runits=metric", "graphics=low", "units=metric", true, ""},
        ReadCase{"Bom", "\xEF\xBB\xBFgraphics=veryhigh\nunits=imperial\n", "graphics=veryhigh", "units=imperial", false,
                 ""},
        ReadCase{"NoFinalLineEnd", "graphics=verylow\nunits=imperial", "graphics=verylow", "units=imperial", false, ""},
        ReadCase{"OtherCase", "graphics=high\nunits=Imperial\n", "graphics=high", "units=Imperial", true, ""},
        ReadCase{"TrailingBlank", "graphics=high\nunits=imperial \n", "graphics=high", "units=imperial ", true, ""},
        ReadCase{"EmptySecondLine", "graphics=high\n\n", "graphics=high", "", true, ""},
        ReadCase{"OnlyGraphics", "graphics=high\n", "graphics=high", "", true, "graphics=high\n\n"},
        ReadCase{"OnlyGraphicsNoLineEnd", "graphics=low", "graphics=low", "", true, "graphics=low\n\n"},
        ReadCase{"Empty", "", "", "", true, "\n\n"}, ReadCase{"BomOnly", "\xEF\xBB\xBF", "", "", true, "\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, ShortFileIsRewrittenOnceThenReadAsIs) {
  writeFile("graphics=high\n");
  {
    // The inner scope ends the first World, so the second one can learn the settings only from the
    // disk.
    World w;
    start(w);
  }
  EXPECT_EQ(readFile(), "graphics=high\n\n");
  auto stamp = fs::last_write_time(filePath());
  World w;
  GlobalVariables* gv = start(w);
  EXPECT_EQ(gv->settings_Graphics, "graphics=high");
  EXPECT_EQ(gv->settings_Units, "");
  // Equal contents would not reveal a needless rewrite; an unchanged modification time does.
  EXPECT_EQ(fs::last_write_time(filePath()), stamp);
}

TEST_F(SettingsFile, SaveReplacesTwoLinesAndKeepsTheRest) {
  writeFile("graphics=low\r\nunits=imperial\r\nthird line\r\n\r\nfifth\r\n");
  World w;
  GlobalVariables* gv = start(w);
  gv->settings_Graphics = "graphics=veryhigh";
  gv->settings_Units = "units=metric";
  EXPECT_TRUE(gv->updateSettingsFile());
  // The first two lines come from memory, the others from the file, and every line end is written
  // as "\n" whatever it was before.
  EXPECT_EQ(readFile(), "graphics=veryhigh\nunits=metric\nthird line\n\nfifth\n");
  w.frame(0.02);
  EXPECT_TRUE(gv->units_IsMetric);
}

TEST_F(SettingsFile, SecondRunFindsTheSavedChoice) {
  {
    World w;
    GlobalVariables* gv = start(w);
    gv->settings_Units = "units=metric";
    ASSERT_TRUE(gv->updateSettingsFile());
  }
  World w;
  GlobalVariables* gv = start(w);
  EXPECT_EQ(gv->settings_Units, "units=metric");
  EXPECT_TRUE(gv->units_IsMetric);
}

TEST_F(SettingsFile, FailedSaveIsLoggedAndTheSettingStaysInMemory) {
  World w;
  GlobalVariables* gv = start(w);

  // A save needs an existing file with at least two lines to replace. Here the file is missing;
  // further down it has only one line. Both saves must return false and leave the disk as it was.
  fs::remove(filePath());
  gv->settings_Units = "units=metric";
  EXPECT_FALSE(gv->updateSettingsFile());
  EXPECT_NE(Log::lastError().find("Settings not saved"), std::string::npos);
  EXPECT_FALSE(fs::exists(filePath()));  // not recreated by the save
  // The flag follows the string in memory, so the choice takes effect for this run although it was
  // not saved.
  w.frame(0.02);
  EXPECT_TRUE(gv->units_IsMetric);

  writeFile("graphics=low\n");  // cut short during the run
  gv->settings_Graphics = "graphics=high";
  EXPECT_FALSE(gv->updateSettingsFile());
  EXPECT_EQ(readFile(), "graphics=low\n");
  EXPECT_EQ(gv->settings_Graphics, "graphics=high");
}

// The user's own file: a read-only one is left as it is (the choice stays in memory), and a link is
// followed so its target is updated in its own folder and the link stays a link.
TEST_F(SettingsFile, ReadOnlyFileIsNotReplaced) {
  writeFile("graphics=low\nunits=imperial\n");
  World w;
  GlobalVariables* gv = start(w);
  fs::permissions(filePath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  gv->settings_Units = "units=metric";
  EXPECT_FALSE(gv->updateSettingsFile());
  EXPECT_NE(Log::lastError().find("read-only"), std::string::npos) << Log::lastError();
  EXPECT_EQ(readFile(), "graphics=low\nunits=imperial\n");
  EXPECT_EQ(fs::status(filePath()).permissions() & fs::perms::owner_write, fs::perms::none);
  // A refused save must not leave its temporary file beside the settings.
  EXPECT_FALSE(fs::exists(filePath().string() + ".tmp"));
  // Creating the file anew is refused as well, so it cannot be used to get past the read-only bit.
  EXPECT_FALSE(gv->createNewSettingsFile());
  EXPECT_EQ(readFile(), "graphics=low\nunits=imperial\n");
  w.frame(0.02);
  EXPECT_TRUE(gv->units_IsMetric);
}

TEST_F(SettingsFile, LinkIsFollowedAndItsTargetUpdatedInItsOwnFolder) {
  fs::create_directories(root / "elsewhere");
  const fs::path target = root / "elsewhere" / "settings.txt";
  std::ofstream(target, std::ios::binary) << "graphics=low\nunits=imperial\nkept\n";
  // An unusual set of permissions, so the check below can tell whether the save carried them over
  // to the new contents.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(fs::path("elsewhere") / "settings.txt", filePath());  // relative to the link's folder
  World w;
  GlobalVariables* gv = start(w);
  EXPECT_EQ(gv->settings_Graphics, "graphics=low");
  gv->settings_Units = "units=metric";
  EXPECT_TRUE(gv->updateSettingsFile());
  EXPECT_TRUE(fs::is_symlink(filePath()));
  EXPECT_EQ(fs::read_symlink(filePath()), fs::path("elsewhere") / "settings.txt");
  std::ifstream in(target, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "graphics=low\nunits=metric\nkept\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "elsewhere"), fs::directory_iterator()), 1);  // no .tmp left

  // A link to a file not there yet: the first save creates the target, not a plain file over the link.
  fs::remove(filePath());
  fs::remove(target);
  // This link holds the full path, unlike the relative one above, so both kinds are covered.
  fs::create_symlink(target, filePath());
  World w2;
  start(w2);
  EXPECT_TRUE(fs::is_symlink(filePath()));
  EXPECT_TRUE(fs::is_regular_file(target));
}

TEST_F(SettingsFile, FailedCreationIsLoggedAndDefaultsStay) {
  // A plain file where the data directory's parent should be: nothing can be created below it.
  std::ofstream(root / "blocked") << "not a directory";
  // Set again before the World exists, because the component takes its path from here when it
  // starts.
  Paths::setPersistentDataPath((root / "blocked" / "data").string());
  World w;
  GlobalVariables* gv = start(w);
  EXPECT_NE(Log::lastError().find("Settings file not created"), std::string::npos);
  EXPECT_EQ(gv->settings_Graphics, "graphics=medium");
  EXPECT_EQ(gv->settings_Units, "units=imperial");
  EXPECT_FALSE(gv->units_IsMetric);
}

TEST_F(SettingsFile, SurvivesSceneLoads) {
  fs::create_directories(root / "assets" / "scenes");
  std::ofstream(root / "assets" / "scenes" / "Next.json") << R"({"objects": [{"name": "Other"}]})";
  Paths::setAssetsPath((root / "assets").string());
  World w;
  GlobalVariables* gv = start(w);
  // A checked reference rather than the bare pointer: it can be tested after the load even if the
  // object had been destroyed.
  auto ref = gv->ref<GlobalVariables>();
  w.createObject("SceneObject");
  w.loadSceneNow("Next");
  // Reset before the checks, since TearDown restores only the persistent data path.
  Paths::setAssetsPath("");
  EXPECT_TRUE(ref);
  EXPECT_NE(w.findWithTag("globalVariables"), nullptr);
  // Shows that the load really did clear ordinary objects, without which the survival above would
  // prove nothing.
  EXPECT_EQ(w.find("SceneObject"), nullptr);
}

// Fields are looked up by their name as text, so renaming a member without its registration fails
// here and not at compile time.
TEST(CoreTypes, RegistersEveryField) {
  registerCoreTypes();
  const TypeInfo* t = TypeRegistry::instance().find("GlobalVariables");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"versionNum", "platform_IsPC", "platform_IsMobile", "store_GooglePlay", "userId", "userName",
                        "settingsFilePath", "settings_Graphics", "settings_Units", "units_IsMetric"})
    EXPECT_NE(t->field(f), nullptr) << f;
}

}  // namespace
