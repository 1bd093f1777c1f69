#include <gtest/gtest.h>

#include "engine/render/QualitySettings.hpp"

namespace zl {
namespace {

TEST(QualitySettings, FiveNamedLevelsFromLowestToHighest) {
  const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(QualitySettings::levelName(i), names[i]);
  for (bool mobile : {false, true})
    for (int i = 1; i < 5; ++i) {
      const auto& lo = QualitySettings::preset(i - 1, mobile);
      const auto& hi = QualitySettings::preset(i, mobile);
      EXPECT_LE(lo.resolutionScale, hi.resolutionScale) << i;
      EXPECT_LE(lo.drawDistance, hi.drawDistance) << i;
      EXPECT_LE(lo.msaaSamples, hi.msaaSamples) << i;
      EXPECT_LE(lo.particleBudget, hi.particleBudget) << i;
      // A phone never renders more than the desktop at the same level.
      EXPECT_LE(QualitySettings::preset(i, true).drawDistance, QualitySettings::preset(i, false).drawDistance);
    }
}

TEST(QualitySettings, LevelSelectsThePlatformsPresetAtOnce) {
  QualitySettings q;
  EXPECT_EQ(q.qualityLevel(), 2);
  EXPECT_EQ(q.renderPipelineAsset().name, "MediumQuality_PC");
  q.setQualityLevel(0, true);
  EXPECT_EQ(q.renderPipelineAsset(), QualitySettings::preset(0, false));
  q.setMobile(true);
  EXPECT_EQ(q.renderPipelineAsset().name, "VeryLowQuality");
  q.setQualityLevel(3, true);
  EXPECT_EQ(q.renderPipelineAsset(), QualitySettings::preset(3, true));
  q.setQualityLevel(9, true);
  EXPECT_EQ(q.qualityLevel(), 4);
  q.setQualityLevel(-2, true);
  EXPECT_EQ(q.qualityLevel(), 0);
}

TEST(QualitySettings, AntiAliasingWaitsWhenExpensiveChangesAreHeldBack) {
  // The phone's highest level multisamples (the desktop's do not: see the next test).
  QualitySettings q;
  q.setMobile(true);
  q.setQualityLevel(0, true);
  ASSERT_EQ(q.renderPipelineAsset().msaaSamples, 0);
  ASSERT_GT(QualitySettings::preset(4, true).msaaSamples, 0);
  q.setQualityLevel(4, false);
  EXPECT_EQ(q.qualityLevel(), 4);
  EXPECT_EQ(q.renderPipelineAsset().drawDistance, QualitySettings::preset(4, true).drawDistance);  // cheap: at once
  EXPECT_EQ(q.renderPipelineAsset().msaaSamples, 0);  // expensive: held back
  q.applyExpensiveChanges();
  EXPECT_EQ(q.renderPipelineAsset().msaaSamples, QualitySettings::preset(4, true).msaaSamples);
}

TEST(QualitySettings, DesktopLevelsSpendOnLookNotOnMultisampling) {
  // The software rasteriser pays for multisampling on every pixel; each desktop level above the one
  // below renders at least as many pixels and as far, and adds shadows or reach or detail.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(QualitySettings::preset(i, false).msaaSamples, 0) << i;
  for (int i = 1; i < 5; ++i) {
    const auto& lo = QualitySettings::preset(i - 1, false);
    const auto& hi = QualitySettings::preset(i, false);
    EXPECT_LT(lo.drawDistance, hi.drawDistance) << i;
    EXPECT_LE(lo.lodBias, hi.lodBias) << i;
    EXPECT_LE(lo.treeLodBias, hi.treeLodBias) << i;
    EXPECT_LE(lo.shadowDistance, hi.shadowDistance) << i;
    EXPECT_LE(lo.groundDetail, hi.groundDetail) << i;
    EXPECT_LE(lo.softShadows, hi.softShadows) << i;
    EXPECT_TRUE(lo.resolutionScale < hi.resolutionScale || lo.lodBias < hi.lodBias) << i;
  }
}

TEST(QualitySettings, AssetsAreFoundByNameAndTakeEffectWhole) {
  const RenderPipelineAsset* a = QualitySettings::findAsset("HighQuality_PC");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(*a, QualitySettings::preset(3, false));
  ASSERT_NE(QualitySettings::findAsset("HighQuality"), nullptr);
  EXPECT_EQ(*QualitySettings::findAsset("HighQuality"), QualitySettings::preset(3, true));
  EXPECT_EQ(QualitySettings::findAsset("Ultra"), nullptr);
  QualitySettings q;
  q.setQualityLevel(0, true);
  q.setRenderPipelineAsset(*a);
  EXPECT_EQ(q.renderPipelineAsset(), *a);  // anti-aliasing included
  EXPECT_EQ(q.qualityLevel(), 0);          // the level index is separate
}

}  // namespace
}  // namespace zl
