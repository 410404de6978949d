/*
 * Numbers names by their place in a growing list, and walks a geometry recursively so that a
 * volume's label is the place of its name.
 */
#include "zqxrays/app/output/RecordLabels.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"

#include <algorithm>

namespace {
void LabelVolumes(const ZqVPhysicalVolume& volume, std::vector<std::string>& labels,
                  std::map<const ZqVPhysicalVolume*, int>& index) {
  // Volumes of one name share a label: the names world, a, b, a get 0, 1, 2, 1.
  index[&volume] = ZqRecordLabels::IndexOf(volume.GetName(), labels);
  const ZqLogicalVolume* logical = volume.GetLogicalVolume();
  // Without a logical volume there is nothing to descend into, and the recursion ends here.
  for (std::size_t i = 0; logical != nullptr && i < logical->GetNoDaughters(); ++i) {
    LabelVolumes(*logical->GetDaughter(i), labels, index);
  }
}
} // namespace

int ZqRecordLabels::IndexOf(const std::string& name, std::vector<std::string>& labels) {
  const auto it = std::find(labels.begin(), labels.end(), name);
  if (it != labels.end()) {
    return static_cast<int>(it - labels.begin());
  }
  labels.push_back(name);
  return static_cast<int>(labels.size() - 1);
}

std::vector<std::string> ZqRecordLabels::OfVolumes(const ZqVPhysicalVolume& world,
                                                   std::map<const ZqVPhysicalVolume*, int>& index) {
  std::vector<std::string> labels;
  LabelVolumes(world, labels, index);
  return labels;
}
