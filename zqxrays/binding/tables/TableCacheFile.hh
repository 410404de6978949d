// Physics tables kept in a file between runs. The file holds a header (a
// magic word, the format, the key of the tables' inputs, the payload's size
// and its XXH3 checksum) and then the tables: per table its vectors, per
// vector its node energies and values (read back as free vectors with the
// same numbers). Reading checks all of it and every size against the file's,
// and refuses a file that is short, long, damaged or made for another key.
// Writing goes to a temporary file in the same folder that is then renamed
// over the target, so a reader sees either no file or a whole one, also when
// two processes write the same tables at once.
#pragma once

#include "zqxrays/binding/tables/TableKey.hh"

#include <memory>
#include <string>
#include <vector>

class ZqPhysicsTable;

// Deletes a table with its vectors.
struct ZqTableDeleter {
  void operator()(ZqPhysicsTable* table) const;
};
using ZqOwnedTable = std::unique_ptr<ZqPhysicsTable, ZqTableDeleter>;

class ZqTableCacheFile {
public:
  // The file for tables of one kind ("xtr", "forward-xtr") and key in a folder.
  static std::string PathFor(const std::string& directory, const std::string& kind,
                             const ZqTableKey& key);
  // Writes the tables (null slots allowed), creating the folder if needed;
  // false with the reason in `why` if that fails.
  static bool Write(const std::string& path, const ZqTableKey& key,
                    const std::vector<const ZqPhysicsTable*>& tables, std::string& why);
  // The tables of the file, or none with the reason in `why` (no file, wrong
  // key, damaged or truncated file).
  static std::vector<ZqOwnedTable> Read(const std::string& path, const ZqTableKey& key,
                                        std::string& why);
  // Whether a table read back has `vectors` vectors of `nodes` nodes each.
  static bool HasShape(const ZqPhysicsTable* table, std::size_t vectors, std::size_t nodes);
};
