// The speed figures' yardstick draws from the engine that a seeded run's steps
// draw from: a yardstick of another engine would put every ratio to draws off
// by the ratio of the two engines' costs.
#include "bench/support/RunEngine.hh"

#include <gtest/gtest.h>

TEST(RunEngineTest, YardstickDrawsFromTheEngineOfARun) {
  const ZqRunEngineSeen run = ZqSeeRunEngine();
  ASSERT_NE(run.type, nullptr) << "no step was seen";
  ZqRunEngineScope yardstick;
  EXPECT_EQ(*run.type, typeid(yardstick.GetEngine())) << run.name;
  EXPECT_EQ(&ZqThreadEngine(), &yardstick.GetEngine());
}
