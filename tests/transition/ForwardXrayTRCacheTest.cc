// Forward X-ray TR tables kept between runs: a stored file gives back the
// same tables; a damaged or stale one is refused with a warning and the
// process keeps the tables it has; other media name another file.
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "support/SmallXTRTables.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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
} // namespace
