// Tests of the XTR tables kept between runs: a stored file gives back the
// same tables and the same photons; a file that is truncated, damaged or made
// for other inputs, an entry that is not a regular file and a sound file of
// numbers no build gives are refused with a warning and the tables are
// rebuilt; the file name follows every input; writers racing on one file
// leave one whole file; an unwritable folder is reported, not fatal.
#include "support/CacheFileBytes.hh"
#include "support/ConsoleCapture.hh"
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "support/SmallXTRTables.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/xtr/GammaXTRadiator.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/StrawTubeXTRadiator.hh"

#include <CLHEP/Random/Random.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
ZqLogicalVolume* Envelope() {
  return new ZqLogicalVolume(nullptr, Air(), "Envelope");
}

// Calls without arguments give processes with identical inputs and so the same cache path. The
// tests rely on this to store with one process and retrieve with another.
std::unique_ptr<ZqVXTRenergyLoss> Gamma(double foil = 0.015, bool angles = true) {
  ConsoleCapture quiet;
  auto process = std::make_unique<Small<ZqGammaXTRadiator>>(false, Envelope(), 20.0, 5.0, Foil(),
                                                            Air(), foil, 0.2, 100);
  process->SetAngleDistribution(angles);
  return process;
}

void Build(ZqVXTRenergyLoss& process) {
  ConsoleCapture quiet;
  process.BuildPhysicsTable(*ZqElectron::Electron());
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string,
// not as an error.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are on file before the
// next call reads them. The parent folder must already exist, since a stream does not create it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test its own folder, named after the test and the process id, so tests running at the
// same time do not meet in one folder.
class XTRTableCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fDir = fs::temp_directory_path() /
           ("zqxrays-cache-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    // Clears what an earlier run may have left and does not create the folder again; storing a
    // table has to do that.
    fs::remove_all(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }

  // The files of the cache folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // The iterator throws if the folder does not exist, so call this only after something was
    // stored. The order of the names is unspecified.
    for (const auto& entry : fs::directory_iterator(fDir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path fDir;
};

// Stores for the electron and retrieves for the positron, so the file must not depend on which of
// the two asks.
TEST_F(XTRTableCacheTest, StoredTablesComeBackWithTheSamePhotons) {
  const auto built = Gamma();
  Build(*built);
  ASSERT_TRUE(built->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
  ASSERT_EQ(Files().size(), 1u);

  const auto kept = Gamma();
  std::vector<int> progress;
  kept->SetTableProgress([&](int done, int) { progress.push_back(done); });
  ASSERT_TRUE(kept->RetrievePhysicsTable(ZqPositron::Positron(), fDir.string(), false));
  ExpectSameTables(*built, *kept, 0.0, "retrieved", false);
  EXPECT_EQ(kept->GetGamma(), 0.0);
  // A retrieval reports only its start and its end, against the same total of 14 that a build
  // counts through step by step.
  EXPECT_EQ(progress, (std::vector<int>{0, 14}));
  // The same draws give the same photons.
  const auto photons = [](ZqVXTRenergyLoss& process) {
    // Reseeding on every call gives both processes the same random sequence, whichever of them is
    // evaluated first.
    CLHEP::HepRandom::setTheSeed(99);
    std::vector<double> drawn;
    for (int i = 0; i < 20; ++i) {
      drawn.push_back(process.GetXTRrandomEnergy(3.0e6, 3));
      // The angle is drawn for the energy just pushed. One draw more or less in either process
      // would shift all later values, so the exact comparison also covers how many numbers are
      // used.
      drawn.push_back(process.GetRandomAngle(drawn.back(), 3));
    }
    return drawn;
  };
  EXPECT_EQ(photons(*built), photons(*kept));
}

// A missing file is the ordinary first run: the call returns false so that the host builds, but
// nothing is reported.
TEST_F(XTRTableCacheTest, NoFileMeansBuildWithoutAWarning) {
  RecordingExceptionHandler handler;
  const auto process = Gamma();
  EXPECT_FALSE(process->RetrievePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
  EXPECT_TRUE(handler.Reports().empty());
  EXPECT_EQ(process->GetEnergyTable(), nullptr);
}

// Opens `path` for writing after a few seconds unless stopped first, which
// ends a read that waits on a pipe there for a writer; says whether it had to.
class PipeWatchdog {
public:
  explicit PipeWatchdog(const fs::path& path)
      : fThread([this, path] {
          std::unique_lock<std::mutex> lock(fMutex);
          if (!fStopped.wait_for(lock, std::chrono::seconds(5), [this] { return fStop; })) {
            fFired = true;
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              ::close(fd);
            }
          }
        }) {}
  ~PipeWatchdog() { Stop(); }
  // Stops the watchdog; whether it had fired.
  bool Stop() {
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      fStop = true;
    }
    fStopped.notify_one();
    if (fThread.joinable()) {
      fThread.join();
    }
    return fFired;
  }

private:
  std::mutex fMutex;
  std::condition_variable fStopped;
  bool fStop = false;
  bool fFired = false;
  std::thread fThread;
};

// One way to spoil a file: apply takes the good bytes and returns those to write in their place.
struct Damage {
  const char* what;
  std::function<std::string(const std::string&)> apply;
};

TEST_F(XTRTableCacheTest, TruncatedDamagedOrStaleFilesAreRefusedAndRebuilt) {
  const auto stored = Gamma();
  Build(*stored);
  ASSERT_TRUE(stored->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
  // The path comes from the process itself, so the spoiled bytes land exactly where an equal
  // process will look.
  const fs::path file = stored->GetTableCachePath(fDir.string());
  const std::string good = ReadBytes(file);
  // The file of a radiator with thicker foils, under this radiator's name.
  const auto other = Gamma(0.02);
  Build(*other);
  ASSERT_TRUE(other->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
  // These bytes are whole and valid but belong to 0.02 foils. Only a check of the contents against
  // the process's inputs can refuse them once they sit under the other name.
  const std::string stale = ReadBytes(other->GetTableCachePath(fDir.string()));

  // Takes the bytes by value, so the good copy stays intact. The exclusive or changes exactly one
  // bit, for example 0x41 becomes 0x51, so the result is always different.
  const auto flip = [](std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
  };
  // The fixed offsets 2, 20 and 32 follow the layout of the file header and must move with it. The
  // lambdas hold flip and stale by reference, so both have to outlive this list.
  const std::vector<Damage> damages = {
      {"empty", [](const std::string&) { return std::string(); }},
      {"header cut", [](const std::string& b) { return b.substr(0, 20); }},
      {"half the tables", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"last byte missing", [](const std::string& b) { return b.substr(0, b.size() - 1); }},
      {"a byte too many", [](const std::string& b) { return b + '\0'; }},
      {"bit flipped in a value", [&](const std::string& b) { return flip(b, b.size() - 100); }},
      {"bit flipped in the magic", [&](const std::string& b) { return flip(b, 2); }},
      {"bit flipped in the key", [&](const std::string& b) { return flip(b, 20); }},
      {"bit flipped in the size", [&](const std::string& b) { return flip(b, 32); }},
      {"stale", [&](const std::string&) { return stale; }},
  };
  for (const Damage& damage : damages) {
    // Every round starts from the good bytes, so damages do not add up.
    WriteBytes(file, damage.apply(good));
    // A new handler per round, so the count of one below belongs to this damage alone.
    RecordingExceptionHandler handler;
    const auto process = Gamma();
    EXPECT_FALSE(process->RetrievePhysicsTable(ZqElectron::Electron(), fDir.string(), false))
        << damage.what;
    EXPECT_EQ(handler.Count("VXTRELoss06"), 1) << damage.what;
    EXPECT_EQ(process->GetEnergyTable(), nullptr) << damage.what;
    EXPECT_TRUE(process->GetAngleTableBank().empty()) << damage.what;
    // The host then builds and stores: the file is whole again.
    Build(*process);
    ASSERT_TRUE(process->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
    // Byte equality needs a build that is repeatable and a file that holds nothing that changes
    // from run to run.
    EXPECT_EQ(ReadBytes(file), good) << damage.what;
  }
}

TEST_F(XTRTableCacheTest, EntriesThatAreNotRegularFilesAreRebuiltWithAWarning) {
  // At the place of a radiator's file: a folder (which ended the run), a pipe
  // (which hung it), a link into a device (read until memory ran out) and a
  // link to a whole table file. Each is refused without being read, with a
  // warning; the tables are built and, where the entry can be replaced, kept.
  const auto stored = Gamma();
  Build(*stored);
  const fs::path goodDir = fDir / "good";
  ASSERT_TRUE(stored->StorePhysicsTable(ZqElectron::Electron(), goodDir.string(), false));
  const fs::path good = stored->GetTableCachePath(goodDir.string());
  const fs::path file = stored->GetTableCachePath(fDir.string());
  struct Entry {
    const char* what;
    std::function<void()> make;
    bool replaceable; // by the file of the tables then built
  };
  const std::vector<Entry> entries = {
      {"a folder", [&] { fs::create_directories(file / "inside"); }, false},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, true},
      {"a link into a device", [&] { fs::create_symlink("/dev/zero", file); }, true},
      {"a link to a table file", [&] { fs::create_symlink(good, file); }, true},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.what);
    fs::remove_all(file);
    entry.make();
    RecordingExceptionHandler handler;
    const auto process = Gamma();
    PipeWatchdog watchdog(file);
    EXPECT_FALSE(process->RetrievePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
    EXPECT_FALSE(watchdog.Stop()) << "the read waited on the pipe";
    EXPECT_EQ(handler.Count("VXTRELoss06"), 1);
    EXPECT_EQ(process->GetEnergyTable(), nullptr);
    Build(*process);
    EXPECT_EQ(process->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false),
              entry.replaceable);
    EXPECT_EQ(handler.Count("VXTRELoss05"), entry.replaceable ? 0 : 1);
    if (entry.replaceable) {
      EXPECT_EQ(ReadBytes(file), ReadBytes(good));
    }
  }
}

TEST_F(XTRTableCacheTest, TablesNoBuildGivesAreRefusedThoughTheChecksumHolds) {
  // A file whose header, size and checksum are sound but whose numbers no
  // table build gives: not finite (a NaN made no photons, an infinity 3e8 in
  // 300 events), negative, rising from one node to the next, not 0 at the top
  // node, or off the photon-energy grid. Each is refused with a warning and
  // the tables are built again.
  const auto stored = Gamma();
  Build(*stored);
  ASSERT_TRUE(stored->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
  const fs::path file = stored->GetTableCachePath(fDir.string());
  const std::string good = ReadBytes(file);
  const CacheFileBytes sound(good);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Table 0 is the energy table, 1 to 7 the angle tables of the 7 bins; the
  // vectors of the small grids have 12 nodes in use (13 for the energies).
  struct Change {
    const char* what;
    std::size_t table, vector, node;
    bool value; // or the node's energy
    double number;
  };
  const std::vector<Change> changes = {
      {"a count that is not a number", 0, 3, 0, true, kNaN},
      {"an infinite count", 0, 3, 0, true, kInf},
      {"an infinite energy", 0, 3, 5, false, -kInf},
      {"a negative count", 0, 3, 10, true, -1e-6},
      {"a count that rises", 0, 3, 5, true, 1.5 * sound.Get(0, 3, 4, true)},
      {"a top node that is not 0", 0, 3, 11, true, 1e-9},
      {"an energy off the grid", 0, 3, 4, false, sound.Get(0, 3, 4, false) * (1.0 + 1e-12)},
      {"an angle count that is not a number", 2, 5, 1, true, kNaN},
      {"an angle off the grid", 2, 5, 3, false, 2.0 * sound.Get(2, 5, 3, false)},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    CacheFileBytes bytes(good);
    bytes.Set(change.table, change.vector, change.node, change.value, change.number);
    WriteBytes(file, bytes.Bytes());
    RecordingExceptionHandler handler;
    const auto process = Gamma();
    EXPECT_FALSE(process->RetrievePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
    EXPECT_EQ(handler.Count("VXTRELoss06"), 1);
    EXPECT_EQ(process->GetEnergyTable(), nullptr);
    Build(*process);
    ASSERT_TRUE(process->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
    EXPECT_EQ(ReadBytes(file), good);
  }
}

TEST_F(XTRTableCacheTest, EveryInputNamesItsOwnFile) {
  const std::string dir = fDir.string();
  const std::string base = Gamma()->GetTableCachePath(dir);
  EXPECT_EQ(Gamma()->GetTableCachePath(dir), base);
  ConsoleCapture quiet;
  const std::vector<std::pair<const char*, std::unique_ptr<ZqVXTRenergyLoss>>> others = [] {
    std::vector<std::pair<const char*, std::unique_ptr<ZqVXTRenergyLoss>>> list;
    list.emplace_back("foil thickness", Gamma(0.016));
    list.emplace_back("angle tables", Gamma(0.015, false));
    list.emplace_back("shape", std::make_unique<Small<ZqGammaXTRadiator>>(
                                   false, Envelope(), 20.0, 6.0, Foil(), Air(), 0.015, 0.2, 100));
    list.emplace_back("plate count",
                      std::make_unique<Small<ZqGammaXTRadiator>>(false, Envelope(), 20.0, 5.0,
                                                                 Foil(), Air(), 0.015, 0.2, 101));
    list.emplace_back("plate material",
                      std::make_unique<Small<ZqGammaXTRadiator>>(false, Envelope(), 20.0, 5.0,
                                                                 Kapton(), Air(), 0.015, 0.2, 100));
    list.emplace_back("kind", std::make_unique<Small<ZqRegularXTRadiator>>(
                                  false, Envelope(), Foil(), Air(), 0.015, 0.2, 100));
    list.emplace_back("gas thickness",
                      std::make_unique<Small<ZqGammaXTRadiator>>(false, Envelope(), 20.0, 5.0,
                                                                 Foil(), Air(), 0.015, 0.21, 100));
    list.emplace_back("gas material",
                      std::make_unique<Small<ZqGammaXTRadiator>>(false, Envelope(), 20.0, 5.0,
                                                                 Foil(), Xenon(), 0.015, 0.2, 100));
    list.emplace_back("Compton attenuation", Gamma());
    list.back().second->SetIncludeCompton(true);
    list.emplace_back("resonance angle tables", Gamma());
    list.back().second->SetResonanceAngleTables(true);
    return list;
  }();
  for (const auto& [what, process] : others) {
    if (std::string(what) != "angle tables") {
      process->SetAngleDistribution(true);
    }
    EXPECT_NE(process->GetTableCachePath(dir), base) << what;
  }
  // The gas counts by its composition and photo-absorption, not only by its
  // electrons: two gases of one plasma energy name two files.
  struct OnePlasmaEnergy : Small<ZqGammaXTRadiator> {
    explicit OnePlasmaEnergy(const ZqMaterial* gas)
        : Small(false, Envelope(), 20.0, 5.0, Foil(), gas, 0.015, 0.2, 100) {
      fGasPlasmaEnergy2 = 5.0e-13; // MeV^2
    }
  };
  EXPECT_NE(OnePlasmaEnergy(Air()).GetTableCachePath(dir),
            OnePlasmaEnergy(Xenon()).GetTableCachePath(dir));
  // The straw's medium is an input of its own.
  const ZqStrawTubeXTRadiator inFoil(Envelope(), Kapton(), Xenon(), 0.03, 4.0, Foil(), true);
  const ZqStrawTubeXTRadiator inAir(Envelope(), Kapton(), Xenon(), 0.03, 4.0, Air(), true);
  EXPECT_NE(inFoil.GetTableCachePath(dir), inAir.GetTableCachePath(dir));
}

// Six threads store five times each, 30 writes of the same tables to one path.
TEST_F(XTRTableCacheTest, WritersRacingOnOneFileLeaveOneWholeFile) {
  const auto process = Gamma();
  Build(*process);
  std::vector<std::thread> writers;
  for (int i = 0; i < 6; ++i) {
    writers.emplace_back([&] {
      for (int k = 0; k < 5; ++k) {
        // EXPECT and not ASSERT: a fatal assertion would only leave the lambda, not stop the test.
        EXPECT_TRUE(process->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
      }
    });
  }
  // All writers must have finished before the files are counted, as a temporary file may exist
  // while one is at work.
  for (std::thread& writer : writers) {
    writer.join();
  }
  EXPECT_EQ(Files().size(), 1u); // no temporary file left
  const auto kept = Gamma();
  // Reading the file back shows that it is not a mixture of several writers' output.
  EXPECT_TRUE(kept->RetrievePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
}

TEST_F(XTRTableCacheTest, AnUnwritableFolderIsReportedAndNothingIsKept) {
  fs::create_directories(fDir);
  // An ordinary file stands where the folder should be. This fails for every user, whereas
  // permission bits would not stop root.
  WriteBytes(fDir / "file", "not a folder");
  const auto process = Gamma();
  Build(*process);
  RecordingExceptionHandler handler;
  EXPECT_FALSE(process->StorePhysicsTable(ZqElectron::Electron(), (fDir / "file").string(), false));
  EXPECT_EQ(handler.Count("VXTRELoss05"), 1);
  // Nothing to store before a build.
  EXPECT_FALSE(Gamma()->StorePhysicsTable(ZqElectron::Electron(), fDir.string(), false));
}
} // namespace
