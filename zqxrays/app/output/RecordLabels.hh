// The labels of a record table's label columns (see RecordColumn.hh): a
// name's index in its column's list, and the volumes of a geometry as labels.
#pragma once

#include <map>
#include <string>
#include <vector>

class ZqVPhysicalVolume;

class ZqRecordLabels {
public:
  // The index of `name` in `labels`, appended when it is new.
  static int IndexOf(const std::string& name, std::vector<std::string>& labels);

  // The names of the world and of every volume below it, depth first, each
  // name once; `index` receives every volume's label.
  static std::vector<std::string> OfVolumes(const ZqVPhysicalVolume& world,
                                            std::map<const ZqVPhysicalVolume*, int>& index);
};
