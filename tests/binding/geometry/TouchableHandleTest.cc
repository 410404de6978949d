// The touchable handle: copies share one touchable, which goes with the last of them.
#include "zqxrays/binding/geometry/TouchableHandle.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

TEST(TouchableHandleTest, CopiesAndMovesShareTheTouchableUntilTheLastHandleGoes) {
  auto history =
      std::make_shared<const ZqTouchableHistory>(std::vector<const ZqVPhysicalVolume*>{});
  const ZqVTouchable* touchable = history.get();
  const std::weak_ptr<const ZqVTouchable> watch = history;
  auto first = std::make_unique<ZqTouchableHandle>(std::move(history));
  {
    ZqTouchableHandle copy(*first);
    ZqTouchableHandle assigned;
    EXPECT_FALSE(assigned);
    assigned = copy;
    assigned = *&assigned; // assigned to itself
    ZqTouchableHandle moved(std::move(copy));
    EXPECT_FALSE(copy); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    first.reset();
    EXPECT_FALSE(watch.expired()); // two handles left
    EXPECT_EQ(assigned(), touchable);
    EXPECT_EQ(moved->GetHistoryDepth(), -1);
    moved = std::move(assigned);
    EXPECT_EQ(moved(), touchable);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
  const ZqTouchableHandle none(nullptr);
  EXPECT_FALSE(none);
  EXPECT_EQ(none(), nullptr);
}
