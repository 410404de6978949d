// Physics tables kept in a file between runs. The file holds a header (a
// magic word, the format, the key of the tables' inputs, the payload's size
// and its XXH3 checksum) and then the tables: per table its vectors, per
// vector its node energies and values (read back as free vectors with the
// same numbers).
//
// Reading opens the entry without following a symbolic link and without
// waiting on a device or a pipe, and reads only a regular file whose size is
// that of a whole table file, no larger than kMaxPayload allows; it checks the
// header, the checksum and every size against the file's, and every number,
// which must be finite. Anything else is refused with the reason, and the
// caller builds its tables afresh. Writing goes to a new temporary file in the
// same folder that is then renamed over the target, so a reader sees either
// no file or a whole one, also when two processes write the same tables at
// once; tables with a number that is not finite, or too large, are not
// written.
#pragma once

#include "zqxrays/binding/cache/TableKey.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <cstddef>
#include <string>
#include <vector>

class ZqTableCacheFile {
public:
  // Largest payload read or written (bytes): far above any process's tables.
  static constexpr std::size_t kMaxPayload = std::size_t{1} << 30;

  // The file for tables of one kind ("xtr", "forward-xtr") and key in a folder.
  static std::string PathFor(const std::string& directory, const std::string& kind,
                             const ZqTableKey::Digest& key);
  // Writes the tables (null slots allowed), creating the folder if needed;
  // false with the reason in `why` if that fails.
  static bool Write(const std::string& path, const ZqTableKey::Digest& key,
                    const std::vector<const ZqPhysicsTable*>& tables, std::string& why);
  // The tables of the file, into `tables`. False when there are none: `why`
  // is then empty if no entry of that name exists (a plain miss), and says
  // otherwise why the entry was refused (not a regular file, a symbolic link,
  // a wrong size, a damaged or truncated file, another key, a number that is
  // not finite).
  static bool Read(const std::string& path, const ZqTableKey::Digest& key,
                   std::vector<ZqOwnedTable>& tables, std::string& why);
};
