// Tests of the table cache's files: a written file reads back with the same
// numbers; no entry is a plain miss without a reason; an entry larger than any
// table file is refused before it is read; numbers that are not finite are
// neither written nor read, even under a sound checksum.
#include "zqxrays/binding/cache/TableCacheFile.hh"
#include "support/CacheFileBytes.hh"
#include "zqxrays/binding/cache/TableKey.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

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
class TableCacheFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    fKey.Add("TableCacheFileTest").Add(3);
    // One table of two vectors: (1, 30) (2, 20) (3, 0) and (1, 5) (4, 0).
    fTable = ZqMakeSharedPhysicsTable(2);
    auto* first = new ZqPhysicsFreeVector(3);
    first->PutValue(0, 1.0, 30.0);
    first->PutValue(1, 2.0, 20.0);
    first->PutValue(2, 3.0, 0.0);
    auto* second = new ZqPhysicsFreeVector(2);
    second->PutValue(0, 1.0, 5.0);
    second->PutValue(1, 4.0, 0.0);
    fTable->insertAt(0, first);
    fTable->insertAt(1, second);
  }
  void TearDown() override { fs::remove_all(fDir); }

  std::string ReadBytes() const {
    std::ifstream in(fFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  const fs::path fDir =
      fs::temp_directory_path() / ("zqxrays-tables-" + std::to_string(::getpid()));
  const fs::path fFile = fDir / "tables.zqtables";
  ZqTableKey fKey;
  std::shared_ptr<ZqPhysicsTable> fTable;
};

TEST_F(TableCacheFileTest, AnEntryIsReadOnlyWhenItIsAWholeTableFile) {
  std::vector<ZqOwnedTable> tables;
  std::string why = "left over";
  EXPECT_FALSE(ZqTableCacheFile::Read(fFile.string(), fKey.GetDigest(), tables, why));
  EXPECT_EQ(why, "") << "no entry is a plain miss";

  ASSERT_TRUE(ZqTableCacheFile::Write(fFile.string(), fKey.GetDigest(), {fTable.get()}, why));
  ASSERT_TRUE(ZqTableCacheFile::Read(fFile.string(), fKey.GetDigest(), tables, why)) << why;
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0]->size(), 2u);
  ASSERT_EQ((*tables[0])(0)->GetVectorLength(), 3u);
  EXPECT_EQ((*(*tables[0])(0))(1), 20.0);
  EXPECT_EQ((*tables[0])(1)->Energy(1), 4.0);

  // Larger than a table file may be: refused from its size, before a byte is
  // read (a sparse file, which takes no room on disk).
  const std::size_t whole = ReadBytes().size();
  ASSERT_EQ(::truncate(fFile.c_str(), static_cast<off_t>(ZqTableCacheFile::kMaxPayload + whole)),
            0);
  EXPECT_FALSE(ZqTableCacheFile::Read(fFile.string(), fKey.GetDigest(), tables, why));
  EXPECT_NE(why.find("larger than a table file may be"), std::string::npos) << why;
  EXPECT_TRUE(tables.empty());
}

TEST_F(TableCacheFileTest, NumbersThatAreNotFiniteAreNeitherWrittenNorRead) {
  std::string why;
  ASSERT_TRUE(ZqTableCacheFile::Write(fFile.string(), fKey.GetDigest(), {fTable.get()}, why));
  const std::string good = ReadBytes();
  for (const double number :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    for (const bool value : {true, false}) {
      SCOPED_TRACE(std::to_string(number) + (value ? " value" : " energy"));
      CacheFileBytes bytes(good);
      bytes.Set(0, 1, 0, value, number);
      std::ofstream(fFile, std::ios::binary | std::ios::trunc) << bytes.Bytes();
      std::vector<ZqOwnedTable> tables;
      EXPECT_FALSE(ZqTableCacheFile::Read(fFile.string(), fKey.GetDigest(), tables, why));
      EXPECT_NE(why.find("not finite"), std::string::npos) << why;
      EXPECT_TRUE(tables.empty());
    }
  }
  const std::shared_ptr<ZqPhysicsTable> notFinite = ZqMakeSharedPhysicsTable(1);
  auto* vector = new ZqPhysicsFreeVector(1);
  vector->PutValue(0, 1.0, std::numeric_limits<double>::quiet_NaN());
  notFinite->insertAt(0, vector);
  EXPECT_FALSE(ZqTableCacheFile::Write(fFile.string(), fKey.GetDigest(), {notFinite.get()}, why));
  EXPECT_NE(why.find("not finite"), std::string::npos) << why;
}
} // namespace
