#include "zqxrays/xtr/tables/XTRTableCache.hh"

#include "zqxrays/binding/cache/CachedTableCheck.hh"
#include "zqxrays/binding/cache/TableCacheFile.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <utility>

std::string ZqXTRTableCache::PathFor(const std::string& directory, const ZqTableKey::Digest& key) {
  return ZqTableCacheFile::PathFor(directory, "xtr", key);
}

bool ZqXTRTableCache::IsSound(const std::vector<const ZqPhysicsTable*>& tables,
                              const Layout& layout) {
  const ZqXTRTableBuilder::Settings& settings = layout.settings;
  if (settings.bins < 1 || settings.nodes < 1) {
    return false;
  }
  const auto bins = static_cast<std::size_t>(settings.bins);
  const auto nodes = static_cast<std::size_t>(settings.nodes);
  const std::size_t expected = 1 + (layout.angleBank ? bins : 0);
  if (tables.size() != expected || tables[0] == nullptr || tables[0]->size() != bins) {
    return false;
  }
  const ZqPhysicsLogVector energies(settings.minEnergy, settings.maxEnergy, nodes);
  const auto sound = [&](const ZqPhysicsVector* v, const ZqPhysicsVector* grid) {
    return v != nullptr && ZqCachedTableCheck::IsCumulative(*v, nodes) &&
           (grid != nullptr
                ? ZqCachedTableCheck::HasAbscissae(*v, *grid)
                : v->GetVectorLength() == nodes && ZqCachedTableCheck::RisesFromZero(*v));
  };
  for (std::size_t i = 0; i < bins; ++i) {
    if (!sound((*tables[0])(i), &energies)) {
      return false;
    }
  }
  for (std::size_t i = 1; i < tables.size(); ++i) {
    const ZqPhysicsTable* table = tables[i];
    if (table == nullptr || table->size() != nodes) {
      return false;
    }
    const double limit =
        ZqXTRTableBuilder::LorentzFactorBin(settings, static_cast<int>(i - 1), 2500.0).maxAngle2;
    const ZqPhysicsLinearVector angles(0.0, limit, nodes);
    for (std::size_t j = 0; j < nodes; ++j) {
      if (!sound((*table)(j), layout.resonance ? nullptr : &angles)) {
        return false;
      }
    }
  }
  return true;
}

bool ZqXTRTableCache::Write(const std::string& directory, const ZqXTRTables& tables,
                            const Layout& layout, std::string& why) {
  why.clear();
  std::vector<const ZqPhysicsTable*> written{tables.GetEnergyTable()};
  if (layout.angleBank) {
    // The bank's first tables are the ones sampled.
    for (int i = 0; i < layout.settings.bins; ++i) {
      written.push_back(static_cast<std::size_t>(i) < tables.GetAngleTableBank().size()
                            ? tables.GetAngleTableBank()[static_cast<std::size_t>(i)].get()
                            : nullptr);
    }
  }
  if (!IsSound(written, layout)) {
    return false; // tables of unusual inputs are built afresh each time
  }
  return ZqTableCacheFile::Write(PathFor(directory, tables.Key()), tables.Key(), written, why);
}

bool ZqXTRTableCache::Read(const std::string& directory, const ZqTableKey::Digest& key,
                           const Layout& layout, ZqXTRTables::Table& energyTable,
                           std::vector<ZqXTRTables::Table>& bank, std::string& why) {
  const std::string path = PathFor(directory, key);
  std::vector<ZqOwnedTable> tables;
  if (!ZqTableCacheFile::Read(path, key, tables, why)) {
    return false;
  }
  std::vector<const ZqPhysicsTable*> read;
  for (const ZqOwnedTable& table : tables) {
    read.push_back(table.get());
  }
  if (!IsSound(read, layout)) {
    why = path + " does not hold tables that a build of this radiator gives";
    return false;
  }
  energyTable = ZqXTRTables::Table(std::move(tables[0]));
  bank.clear();
  for (std::size_t i = 1; i < tables.size(); ++i) {
    bank.emplace_back(std::move(tables[i]));
  }
  return true;
}
