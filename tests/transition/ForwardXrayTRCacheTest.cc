// Forward X-ray TR tables kept between runs: a stored file gives back the
// same tables; a damaged or stale one, or a sound one of numbers no build
// gives, is refused with a warning and the process keeps the tables it has;
// other media name another file.
#include "support/CacheFileBytes.hh"
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "support/SmallXTRTables.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
class ForwardXrayTRCacheTest : public ::testing::Test {
protected:
  void SetUp() override { fs::remove_all(fDir); }
  void TearDown() override { fs::remove_all(fDir); }

  const fs::path fDir =
      fs::temp_directory_path() / ("zqxrays-ftr-cache-" + std::to_string(::getpid()));
  // The volumes make the material-cuts couples of the media.
  ZqLogicalVolume fFoil{nullptr, Foil(), "Foil"};
  ZqLogicalVolume fAir{nullptr, Air(), "Air"};
  ZqLogicalVolume fKapton{nullptr, Kapton(), "Kapton"};
};

TEST_F(ForwardXrayTRCacheTest, StoredTablesComeBackAndDamagedOnesAreRefused) {
  const std::string dir = fDir.string();
  ZqForwardXrayTR built(Foil()->GetName(), Air()->GetName());
  ASSERT_TRUE(built.StorePhysicsTable(ZqElectron::Electron(), dir, false));
  ZqForwardXrayTR kept(Foil()->GetName(), Air()->GetName());
  const ZqPhysicsTable* own = kept.GetEnergyIntegralTable();
  ASSERT_TRUE(kept.RetrievePhysicsTable(ZqElectron::Electron(), dir, false));
  EXPECT_NE(kept.GetEnergyIntegralTable(), own); // replaced by the file's
  ExpectSameTable(*built.GetEnergyIntegralTable(), *kept.GetEnergyIntegralTable(), 0.0, "energy");
  ExpectSameTable(*built.GetAngleIntegralTable(), *kept.GetAngleIntegralTable(), 0.0, "angle");

  const fs::path file = built.GetTableCachePath(dir);
  fs::resize_file(file, fs::file_size(file) - 8);
  RecordingExceptionHandler handler;
  const ZqPhysicsTable* before = kept.GetEnergyIntegralTable();
  EXPECT_FALSE(kept.RetrievePhysicsTable(ZqElectron::Electron(), dir, false));
  EXPECT_EQ(handler.Count("ForwardXrayTR06"), 1);
  EXPECT_EQ(kept.GetEnergyIntegralTable(), before);

  // The tables of another pair of media are stale under this pair's name.
  ZqForwardXrayTR other(Kapton()->GetName(), Air()->GetName());
  EXPECT_NE(other.GetTableCachePath(dir), built.GetTableCachePath(dir));
  ASSERT_TRUE(other.StorePhysicsTable(ZqElectron::Electron(), dir, false));
  fs::copy_file(other.GetTableCachePath(dir), file, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(kept.RetrievePhysicsTable(ZqElectron::Electron(), dir, false));
  EXPECT_EQ(handler.Count("ForwardXrayTR06"), 2);
  // Without tables there is nothing to keep.
  EXPECT_FALSE(ZqForwardXrayTR("NoMedia").StorePhysicsTable(ZqElectron::Electron(), dir, false));
}

TEST_F(ForwardXrayTRCacheTest, TablesNoBuildGivesAreRefusedThoughTheChecksumHolds) {
  const std::string dir = fDir.string();
  ZqForwardXrayTR built(Foil()->GetName(), Air()->GetName());
  ASSERT_TRUE(built.StorePhysicsTable(ZqElectron::Electron(), dir, false));
  const fs::path file = built.GetTableCachePath(dir);
  std::ifstream in(file, std::ios::binary);
  const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const CacheFileBytes sound(good);
  // Table 0 holds the energy counts, table 1 the angle counts, 100 vectors each.
  struct Change {
    const char* what;
    std::size_t table, vector, node;
    bool value;
    double number;
  };
  const std::vector<Change> changes = {
      {"a count that is not a number", 0, 7, 0, true, std::numeric_limits<double>::quiet_NaN()},
      {"a negative count", 1, 60, 20, true, -1.0},
      {"a count that rises", 1, 60, 20, true, 2.0 * sound.Get(1, 60, 19, true)},
      {"an energy off the grid", 0, 7, 3, false, 1.5 * sound.Get(0, 7, 3, false)},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    CacheFileBytes bytes(good);
    bytes.Set(change.table, change.vector, change.node, change.value, change.number);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.Bytes();
    RecordingExceptionHandler handler;
    const ZqPhysicsTable* before = built.GetEnergyIntegralTable();
    EXPECT_FALSE(built.RetrievePhysicsTable(ZqElectron::Electron(), dir, false));
    EXPECT_EQ(handler.Count("ForwardXrayTR06"), 1);
    EXPECT_EQ(built.GetEnergyIntegralTable(), before);
  }
}
} // namespace
