// `zqxrays merge` takes nothing a run could not have written: every part is
// checked whole before anything is merged (each number whole and within its
// range, totals that agree with the part's own histograms, records and
// configuration, records within the part's events, no part twice), sums that
// would overflow are refused, and only regular files are read. Each refusal
// is exit status 2 naming the part and the field, leaving no merged folder
// and no temporary folder behind.
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

class FolderMergeTest : public ::testing::Test {
protected:
  // Parts a (events 0 and 1) and b (2 and 3) of a run of the configuration.
  void MakeParts(const json& config) {
    fRun.Write("config.json", config.dump());
    for (const auto& [folder, first] : {std::pair<const char*, int>{"a", 0}, {"b", 2}}) {
      ASSERT_EQ(fRun.Run("run config.json --threads 1 --events 2 --first-event " +
                         std::to_string(first) + " --output " + folder),
                0)
          << fRun.Stderr();
    }
  }
  // A copy of a part with its merge.json changed.
  void Tampered(const std::string& from, const std::function<void(json&)>& change) {
    fs::remove_all(Dir() / "t");
    fs::copy(Dir() / from, Dir() / "t");
    json state = json::parse(ZqReadFile(Dir() / "t" / "merge.json"));
    change(state);
    fRun.Write("t/merge.json", state.dump(2));
  }
  // Merges a and t (under a timeout: a merge must never wait on a file);
  // expects the refusal naming t, with nothing written.
  void ExpectRefused(const std::string& what, const std::string& cause) {
    SCOPED_TRACE(what);
    EXPECT_EQ(fRun.Run("merge merged a t", "", "timeout 20"), 2);
    EXPECT_NE(fRun.Stderr().find(cause), std::string::npos) << fRun.Stderr();
    EXPECT_NE(fRun.Stderr().find("nothing was written"), std::string::npos) << fRun.Stderr();
    for (const auto& entry : fs::directory_iterator(Dir())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name != "merged" && name.rfind(".merged.", 0) != 0) << name << " left behind";
    }
  }
  const fs::path& Dir() const { return fRun.Dir(); }

  ZqxraysRun fRun;
};

json& Cerenkov(json& state) {
  return state["summary"]["processes"][0];
}

} // namespace

TEST_F(FolderMergeTest, RefusesNumbersNoRunWritesNamingPartAndField) {
  MakeParts(ZqCerenkovSlabConfig());
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {"a photon total near 2^63",
       [](json& s) { Cerenkov(s)["photons_total"] = 9223372036854775807LL; },
       "t: merge.json: summary.processes[0].photons_total: 9223372036854775807 photons, but"},
      {"a total one above its histograms",
       [](json& s) { Cerenkov(s)["photons_total"] = Cerenkov(s)["photons_total"].get<int>() + 1; },
       "in the energy histogram"},
      {"a negative count", [](json& s) { Cerenkov(s)["energy"]["counts"][3] = -5; },
       "t: merge.json: summary.processes[0].energy.counts[3]: must be an integer from 0 to "
       "9223372036854775807, not -5"},
      {"a negative energy_min", [](json& s) { Cerenkov(s)["energy_min_MeV"] = -1.0; },
       "summary.processes[0].energy_min_MeV: must be a number from 0 to"},
      {"an energy sum beyond its photons",
       [](json& s) {
         Cerenkov(s)["energy_sum_quanta"] = "170141183460469231731687303715884105727";
       },
       "summary.processes[0].energy_sum_quanta: 170141183460469231731687303715884105727 cannot "
       "be the sum of"},
      {"squared counts no events give", [](json& s) { Cerenkov(s)["photons_squared_sum"] = "1"; },
       "summary.processes[0].photons_squared_sum: 1 cannot be the sum of the squared photon "
       "counts of 2 events"},
      {"no process", [](json& s) { s["summary"]["processes"] = json::array(); },
       "summary.processes: the processes none are not those of the configuration, "
       "\"Cerenkov\""},
      {"a process the configuration lacks", [](json& s) { Cerenkov(s)["name"] = "Scintillation"; },
       "the processes \"Scintillation\" are not those of the configuration"},
      {"a first event of 2^32 + 2", [](json& s) { s["provenance"]["first_event"] = 4294967298LL; },
       "t: merge.json: provenance.first_event: must be an integer from 0 to 2147483647, not "
       "4294967298"},
      {"events of 2^64 - 1", [](json& s) { s["provenance"]["events"] = 18446744073709551615ULL; },
       "provenance.events: must be an integer from 0 to 2147483647, not 18446744073709551615"},
      {"a fractional event count", [](json& s) { s["provenance"]["events"] = 2.5; },
       "provenance.events: must be an integer"},
      {"a histogram of another axis", [](json& s) { Cerenkov(s)["energy"]["max_eV"] = 4.0; },
       "t: merge.json: summary.processes[0].energy: another histogram axis than that of a"},
  };
  for (const Case& c : cases) {
    Tampered("b", c.change);
    ExpectRefused(c.what, c.cause);
  }
  // A copy of the first part under the range of the second.
  Tampered("a", [](json& s) { s["provenance"]["first_event"] = 2; });
  ExpectRefused("a copy of a part", "hold the same photons, photon for photon");
  // Totals that each part holds soundly but whose sum overflows: 2^62 photons
  // below the energy axis and before the time axis in each.
  for (const char* folder : {"a", "b"}) {
    Tampered(folder, [](json& s) {
      json& cerenkov = Cerenkov(s);
      const long long extra = 4611686018427387904LL;
      const long long total = cerenkov["photons_total"].get<long long>() + extra;
      cerenkov["photons_total"] = total;
      cerenkov["energy"]["underflow"] = cerenkov["energy"]["underflow"].get<long long>() + extra;
      cerenkov["time"]["underflow"] = cerenkov["time"]["underflow"].get<long long>() + extra;
      cerenkov["energy_min_MeV"] = 1e-30; // rounds to 0 quanta
      const auto squared = static_cast<unsigned __int128>(total) * total;
      std::string digits;
      for (auto x = squared; x > 0; x /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
      }
      cerenkov["photons_squared_sum"] = digits;
    });
    fs::rename(Dir() / "t", Dir() / (std::string("huge-") + folder));
  }
  EXPECT_EQ(fRun.Run("merge merged huge-a huge-b"), 2);
  EXPECT_NE(fRun.Stderr().find("with huge-b the merged process \"Cerenkov\": photons_total "
                               "beyond the range of its sum"),
            std::string::npos)
      << fRun.Stderr();
  EXPECT_FALSE(fs::exists(Dir() / "merged"));
  EXPECT_EQ(fRun.Run("merge merged b a"), 0) << fRun.Stderr();
  // The merged range runs from the lowest first event to the highest last,
  // and the merged folder may be one of the parts.
  EXPECT_EQ(fRun.Run("merge b b a"), 0) << fRun.Stderr();
  const json merged = json::parse(ZqReadFile(Dir() / "b" / "summary.json"))["provenance"];
  EXPECT_EQ(std::make_pair(merged["first_event"], merged["events"]),
            std::make_pair(json(0), json(4)));
  auto one = ZqFolderContent(Dir() / "merged");
  auto again = ZqFolderContent(Dir() / "b");
  EXPECT_EQ(one.erase("run.json") + again.erase("run.json"), 2u);
  EXPECT_EQ(again, one);
}

// Records and event tables are the part's own: every event within its range,
// every number finite; a FIFO or a folder in a file's place is refused at
// once, without waiting on it.
TEST_F(FolderMergeTest, RefusesRecordsNotOfThePartAndFilesThatAreNoRegularFiles) {
  json config = ZqCerenkovSlabConfig();
  config["layers"][0]["sensitive"] = true;
  config["output"] = {{"photons", {{"format", "csv"}}}};
  MakeParts(config);
  // A copy of b with one field of one line of a file set to a value.
  const auto editField = [this](const char* file, int line, std::size_t field,
                                const std::string& value) {
    fs::remove_all(Dir() / "t");
    fs::copy(Dir() / "b", Dir() / "t");
    std::istringstream in(ZqReadFile(Dir() / "t" / file));
    std::string text;
    int number = 0;
    for (std::string row; std::getline(in, row);) {
      if (++number == line) {
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, ',');) {
          fields.push_back(cell);
        }
        fields.at(field) = value;
        row.clear();
        for (const std::string& cell : fields) {
          row += (row.empty() ? "" : ",") + cell;
        }
      }
      text += row + "\n";
    }
    fRun.Write(std::string("t/") + file, text);
  };
  editField("photons.csv", 5, 0, "1");
  ExpectRefused("a record of an event before the part's",
                "t: photons.csv row 3: event 1 outside the part's t (events 2 to 3)");
  editField("photons.csv", 4, 3, "nan");
  ExpectRefused("a record whose position is not a number", "t: photons.csv row 2: x_mm nan");
  editField("events.csv", 2, 0, "0");
  ExpectRefused("an event table of other events",
                "t: events.csv: line 2: the row of event 2 holds event 0");
  for (const char* file : {"photons.csv", "run.json", "merge.json", "events.csv"}) {
    fs::remove_all(Dir() / "t");
    fs::copy(Dir() / "b", Dir() / "t");
    fs::remove(Dir() / "t" / file);
    ASSERT_EQ(::mkfifo((Dir() / "t" / file).c_str(), 0644), 0);
    ExpectRefused(std::string("a FIFO as ") + file,
                  std::string(file) + (std::string(file) == "photons.csv" ? "\": it" : "") +
                      " is a FIFO, not a regular file");
  }
  fs::remove_all(Dir() / "t");
  fs::copy(Dir() / "b", Dir() / "t");
  fs::remove(Dir() / "t" / "merge.json");
  fs::create_directory(Dir() / "t" / "merge.json");
  ExpectRefused("a folder as merge.json", "t: merge.json is a folder, not a regular file");
  // run.json is outside the guarantee: one that is no JSON is merged as null.
  fRun.Write("b/run.json", "{cut");
  EXPECT_EQ(fRun.Run("merge merged b a"), 0) << fRun.Stderr();
  const json merged = json::parse(ZqReadFile(Dir() / "merged" / "run.json"));
  EXPECT_TRUE(merged.at("merged_from").at(1).is_null()) << merged.dump();
  EXPECT_TRUE(merged.at("merged_from").at(0).is_object()) << merged.dump();
}
