// The emulated phone services and the browser's address rule.
#include <gtest/gtest.h>

#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/AdInterstitial.hpp"
#include "engine/services/Browser.hpp"
#include "engine/services/EmulatedAdService.hpp"
#include "engine/services/EmulatedGameServices.hpp"

using namespace zl;

TEST(Browser, OpensOnlyWebAddresses) {
  Log::setQuiet(true);
  RecordingBrowser b;
  for (const char* ok : {"https://www.youtube.com/@zephlan", "http://127.0.0.1:8080/x?y=1"}) EXPECT_TRUE(b.open(ok));
  // A web scheme alone is not enough: an empty host, a space or a newline also gets the address
  // refused.
  for (const char* bad : {"", "https://", "file:///etc/passwd", "javascript:alert(1)", "zephlan.example",
                          "https://a.example/ --new-window", "https://a.example/\n", "HTTPS-ish://x"})
    EXPECT_FALSE(b.open(bad)) << bad;
  // Refused addresses are not recorded either.
  EXPECT_EQ(b.opened.size(), 2u);
}

TEST(EmulatedGameServices, AnswersInALaterFrameAndRefusesBeforeInitialisation) {
  World w;
  EmulatedGameServices g;
  g.answerDelaySeconds = 0.1;
  g.attach(w);
  // Initialisation comes first: asking earlier throws instead of calling back with false.
  EXPECT_THROW(g.authenticate([](bool) {}), std::runtime_error);
  g.initialize({});
  g.activate();
  int answers = 0;
  bool result = false;
  g.authenticate([&](bool ok) {
    ++answers;
    result = ok;
  });
  EXPECT_EQ(answers, 0);  // never within the call
  // Ten frames of 1/60 s make about 0.167 s, past the 0.1 s delay. The count also shows that the
  // answer comes once.
  for (int i = 0; i < 10; ++i) w.frame(1.0 / 60);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(result);
  EXPECT_EQ(g.localUserName(), "Emulated Pilot");
  EXPECT_THROW(EmulatedGameServices::outcomeFromText("maybe"), std::invalid_argument);
}

TEST(EmulatedAdService, ShowsOnlyWhenReadyAndTheAdEndsByItself) {
  Log::setQuiet(true);
  World w;
  EmulatedAdService ads;
  ads.initSeconds = 0.2;
  ads.adSeconds = 1;
  ads.attach(w);
  ads.show();  // not initialised: no ad, and the request is not kept
  ads.initialize("3817265", false);
  // Twenty frames are about 0.33 s, past the 0.2 s start-up, so a kept request would have shown
  // its ad by now.
  for (int i = 0; i < 20; ++i) w.frame(1.0 / 60);
  EXPECT_EQ(ads.adsShown(), 0);
  EXPECT_TRUE(ads.isInitialized());
  ads.show();
  ads.show();  // one at a time
  EXPECT_EQ(ads.adsShown(), 1);
  EXPECT_TRUE(ads.isShowing());
  // Seventy frames are about 1.17 s, past the 1 s ad, and nothing here closes it.
  for (int i = 0; i < 70; ++i) w.frame(1.0 / 60);
  EXPECT_FALSE(ads.isShowing());
  // The ended ad leaves no object behind in the world.
  EXPECT_EQ(w.find("AdInterstitial"), nullptr);
}
