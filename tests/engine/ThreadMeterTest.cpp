#include "engine/ClassThreadMeter.h"

#include <gtest/gtest.h>

#include "platform/PlainMainLoop.h"

namespace {

int BarHeight(const TSSpeedGraph& graph, int x) {
  int height = 0;
  for (int y = 0; y < TSSpeedGraph::kHeight; ++y) height += graph.At(x, y);
  return height;
}

TEST(ThreadMeter, ScaleAndBars) {
  platform::PlainMainLoop loop;
  TSThreadMeter meter(
      loop, [] { return int64_t{0}; }, [](const TSSpeedGraph&) {}, [](const std::string&) {});
  meter.Draw(1000);
  EXPECT_EQ(meter.Scale(), 1100);               // the largest sample and a tenth
  EXPECT_EQ(BarHeight(meter.Graph(), 79), 18);  // 20 x 1000 / 1100
  EXPECT_EQ(BarHeight(meter.Graph(), 78), 0);

  // A smaller sample scrolls the picture left and draws only the new column.
  meter.Draw(550);
  EXPECT_EQ(meter.Scale(), 1100);
  EXPECT_EQ(BarHeight(meter.Graph(), 78), 18);
  EXPECT_EQ(BarHeight(meter.Graph(), 79), 10);
  // Bars grow from the bottom.
  EXPECT_TRUE(meter.Graph().At(79, TSSpeedGraph::kHeight - 1));
  EXPECT_FALSE(meter.Graph().At(79, 0));

  // A larger sample rescales and redraws everything.
  meter.Draw(2200);
  EXPECT_EQ(meter.Scale(), 2420);
  EXPECT_EQ(BarHeight(meter.Graph(), 79), 18);
  EXPECT_EQ(BarHeight(meter.Graph(), 77), 8);  // 20 x 1000 / 2420
}

TEST(ThreadMeter, SamplesAndPublishesOnTheMainThreadUntilTerminated) {
  platform::PlainMainLoop loop;
  int samples = 0;
  int published = 0;
  bool offMain = false;
  TSThreadMeter meter(
      loop,
      [&] {
        offMain |= !loop.isMainThread();
        ++samples;
        return int64_t{500};
      },
      [&](const TSSpeedGraph&) { ++published; }, [](const std::string&) {});
  meter.Start();
  EXPECT_TRUE(loop.pumpUntil([&] { return published >= 2; }, std::chrono::seconds(10)));
  meter.Terminate();
  EXPECT_FALSE(offMain);
  EXPECT_GE(samples, 2);
}

}  // namespace
