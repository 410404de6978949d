// The XTR tables kept between runs in the table cache (binding/cache/): the
// energy table and, for a radiator that samples its angles from tables, the
// first `bins` tables of the angle-for-energy bank, in one file named by the
// tables' key. A file read back is used only if it holds what a build of
// these tables gives: the table shapes, the node energies of the photon grid
// and the node angles of each bin's linear grid (for the resonance bank,
// angles rising from 0), and cumulative counts (finite, not negative, not
// rising towards the top node, 0 there). Tables that fail the same check are
// not written, so that a file refused is never one a build wrote.
#pragma once

#include "zqxrays/binding/cache/TableKey.hh"
#include "zqxrays/xtr/tables/XTRTableBuilder.hh"
#include "zqxrays/xtr/tables/XTRTables.hh"

#include <string>
#include <vector>

class ZqPhysicsTable;

class ZqXTRTableCache {
public:
  // What a build of the tables gives.
  struct Layout {
    ZqXTRTableBuilder::Settings settings; // grids and limits of the build
    bool angleBank;                       // the file holds the bank too
    bool resonance;                       // whose vectors are resonance vectors
  };

  static std::string PathFor(const std::string& directory, const ZqTableKey::Digest& key);
  // Writes the tables under their key. False when they are not what a build
  // gives (`why` empty: nothing to keep), or with the reason when the file
  // cannot be written.
  static bool Write(const std::string& directory, const ZqXTRTables& tables, const Layout& layout,
                    std::string& why);
  // The energy table and the bank of the file of `key`. False when there is
  // none: `why` empty for no file (a plain miss), else the reason of the
  // refusal.
  static bool Read(const std::string& directory, const ZqTableKey::Digest& key,
                   const Layout& layout, ZqXTRTables::Table& energyTable,
                   std::vector<ZqXTRTables::Table>& bank, std::string& why);

private:
  static bool IsSound(const std::vector<const ZqPhysicsTable*>& tables, const Layout& layout);
};
