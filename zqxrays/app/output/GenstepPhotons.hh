// The photons of generation records as a run wrote them (the rows of
// gensteps.csv or gensteps.h5): each row read back into its generation record
// (ZqOpticalGenstep), whose photons the set-up's own Cerenkov or
// Scintillation process makes again from the record's stream, bit for bit the
// photons the step made as tracks in the "tracks" mode with "step_streams".
// So a ray tracer, a test or a user gets the photons of any record without
// the run that wrote it.
#pragma once

#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/OpticalGenstep.hh"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class ZqSetUpView;
class ZqVProcess;

class ZqGenstepPhotons {
public:
  // For the generation records of a run of this set-up (the one built from
  // the run's configuration, whose materials and processes it uses; it must
  // outlive this object), given their table as the run describes it
  // (merge.json's record table). std::invalid_argument for a table of other
  // records, or of processes or materials the set-up lacks.
  ZqGenstepPhotons(const ZqSetUpView& setup, const ZqRecordTable& table);

  // The generation record of a row (one value per column, as read back).
  ZqOpticalGenstep Genstep(const double* row) const;
  // The photons of a row, in the order the step made them.
  std::vector<ZqGeneratedPhoton> Photons(const double* row) const;

  // The value of a column of a row, by its name ("event", "parent_id", ...),
  // and the name a label column's value stands for ("process", "volume").
  double Value(const double* row, const std::string& column) const;
  const std::string& Label(const double* row, const std::string& column) const;
  std::size_t GetNumberOfColumns() const { return fColumns.size(); }

private:
  std::size_t Column(const std::string& name) const;

  std::vector<ZqRecordColumn> fColumns;
  std::map<std::string, std::size_t> fColumnOf;
  std::vector<const ZqVProcess*> fProcessOf; // by the process label's value
  std::vector<std::size_t> fMaterialIndexOf; // by the material label's value
};
