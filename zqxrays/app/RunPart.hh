// The results of a range of consecutive events of a run, with what names the
// run: the program version, the configuration (without its "events" and
// "seed") and the seed. Parts of one run whose ranges follow each other
// merge (Append) exactly into the part of their joint range: its files are
// byte for byte those of one run of all its events, whatever the split.
//
// A part is written as the result folder of `zqxrays run` (OutputFiles), in
// which "merge.json" holds what the merge needs and no other file holds with
// all its digits:
//   "format": "zqxrays-merge", "version": 1 (of this layout),
//   "program_version", "seed", "configuration",
//   "first_event", "events": the range [first_event, first_event + events),
//   "summary": the per-process statistics (see ZqRunSummary::GetState),
//   "layers": the read-out layers (see ZqDetectorSummary::GetState), or null;
// with read-out layers the events themselves are the rows of "events.csv",
// whose values read back as the doubles they were. The same files rebuild the
// part elsewhere (FromFiles): in another program run, or on the first process
// of an MPI run, to which the others send them.
#pragma once

#include "zqxrays/app/RunResults.hh"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

class ZqRunPart {
public:
  static constexpr const char* kStateFile = "merge.json";

  // What a part belongs to: parts of one run have equal identities.
  struct Identity {
    std::string programVersion;
    nlohmann::json configuration; // without "events" and "seed"
    long seed = 0;
  };

  // The identity of a run of this program: the configuration as read (a
  // JSON object), its "events" and "seed" left out, and the seed as run.
  static Identity IdentityOf(nlohmann::json configuration, long seed);

  ZqRunPart(Identity identity, int firstEvent, std::unique_ptr<ZqRunResults> results);

  // The part written as `files` (name and content, those of StateFiles at
  // least), or null with the reason.
  static std::unique_ptr<ZqRunPart> FromFiles(const std::map<std::string, std::string>& files,
                                              std::string& error);

  // merge.json and, with read-out layers, events.csv: what FromFiles needs.
  std::map<std::string, std::string> StateFiles() const;
  // Every file of the result folder: the summary's files and merge.json.
  std::map<std::string, std::string> OutputFiles() const;

  // What differs between the runs of two parts ("configurations", "seeds (1
  // and 2)", "program versions (...)"), or "" for parts of one run.
  std::string DifferenceFrom(const ZqRunPart& other) const;
  // Adds the part of the same run whose range starts where this one ends.
  void Append(const ZqRunPart& next);

  int GetFirstEvent() const { return fFirstEvent; }
  // One past the last event.
  long long GetEndEvent() const;
  const ZqRunResults& GetResults() const { return *fResults; }

private:
  nlohmann::json StateJson() const;

  Identity fIdentity;
  int fFirstEvent;
  std::unique_ptr<ZqRunResults> fResults;
};
