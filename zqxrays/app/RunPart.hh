// The results of a range of consecutive events of a run, with the run's
// provenance (program version, configuration, seed; the range as its
// `first_event` and `events`) and the tables of records it writes (photon
// records, generation records or photon counts), when it writes any. Parts of one run whose ranges
// follow each other merge (Append) exactly into the part of their joint range: its files are byte
// for byte those of one run of all its events, whatever the split.
//
// A part is written as the result folder of `zqxrays run` (OutputFiles), in
// which "merge.json" holds what the merge needs and no other file holds with
// all its digits:
//   "format": "zqxrays-merge", "version": 4 (of this layout),
//   "provenance": the part's, as in summary.json,
//   "summary": the per-process statistics (see ZqRunSummary::GetState),
//   "layers": the read-out layers (see ZqDetectorSummary::GetState), or null,
//   "optical_transport": the counts of the optical transport (see
//   ZqOpticalTransportSummary::ToJson), or null without it,
//   "record_tables": the tables of records, in the order of summary.json
//   (see ZqRecordTable::ToJson), an empty list without records;
// with read-out layers the events themselves are the rows of "events.csv",
// whose values read back as the doubles they were. The same files rebuild the
// part elsewhere (FromFiles): in another program run, or on the first process
// of an MPI run, to which the others send them.
#pragma once

#include "zqxrays/app/RunResults.hh"
#include "zqxrays/app/output/Provenance.hh"
#include "zqxrays/app/output/RecordTable.hh"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

class ZqProcessFactory;
#include <string>
#include <vector>

class ZqRunPart {
public:
  static constexpr const char* kStateFile = "merge.json";

  // The provenance gives the range (its events those of the results); the
  // tables are the part's records, each with the counts of its own events.
  ZqRunPart(ZqProvenance provenance, std::unique_ptr<ZqRunResults> results,
            std::vector<ZqRecordTable> recordTables);

  // The part written as `files` (name and content, those of StateFiles at
  // least), or null with the reason: the file and the member that is not as
  // this program writes it. Every member is read whole and within its range,
  // and the part must agree with itself: its summary with its configuration
  // (the same processes and read-out layers, the record files it asks for),
  // its totals with its histograms (ZqRunSummary::CheckConsistency) and with
  // its records' photons, the rows of its event table with its range.
  static std::unique_ptr<ZqRunPart> FromFiles(const std::map<std::string, std::string>& files,
                                              const ZqProcessFactory& factory, std::string& error);

  // merge.json and, with read-out layers, events.csv: what FromFiles needs.
  std::map<std::string, std::string> StateFiles() const;
  // Every file of the result folder but the records and run.json: the
  // summary's files, with the provenance and the record tables' entries, and
  // merge.json.
  std::map<std::string, std::string> OutputFiles();

  // What differs between the runs of two parts ("configurations", "seeds (1
  // and 2)", "program versions (...)", "record tables"), or "" for parts of
  // one run.
  std::string DifferenceFrom(const ZqRunPart& other) const;
  // Adds the part of the same run whose range starts where this one ends.
  void Append(const ZqRunPart& next);

  int GetFirstEvent() const { return fProvenance.firstEvent; }
  // One past the last event.
  long long GetEndEvent() const;
  const ZqProvenance& GetProvenance() const { return fProvenance; }
  const ZqRunResults& GetResults() const { return *fResults; }
  // The tables of records, with the counts of the part's events.
  const std::vector<ZqRecordTable>& GetRecordTables() const { return fRecordTables; }

private:
  nlohmann::json StateJson() const;

  ZqProvenance fProvenance;
  std::unique_ptr<ZqRunResults> fResults;
  std::vector<ZqRecordTable> fRecordTables;
};
