// An indexed collection of physics vectors (for instance one per material).
// The table does not delete its vectors by itself: its owner calls
// clearAndDestroy() before deleting it, or holds it through
// ZqMakeSharedPhysicsTable, whose last owner does both.
//
// Threads: filled during set-up, read-only afterwards; a filled table (and its
// vectors) may then be read by any number of threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class ZqPhysicsVector;

class ZqPhysicsTable {
public:
  explicit ZqPhysicsTable(std::size_t capacity = 0) { fVectors.reserve(capacity); }
  ZqPhysicsTable(const ZqPhysicsTable&) = delete;
  ZqPhysicsTable& operator=(const ZqPhysicsTable&) = delete;

  // Puts the vector at this position, growing the table with empty slots if needed.
  void insertAt(std::size_t index, ZqPhysicsVector* vector);
  void push_back(ZqPhysicsVector* vector) { fVectors.push_back(vector); }
  ZqPhysicsVector* operator[](std::size_t index) const { return fVectors[index]; }
  ZqPhysicsVector* operator()(std::size_t index) const { return fVectors[index]; }
  std::size_t size() const { return fVectors.size(); }
  std::size_t entries() const { return fVectors.size(); }
  // Deletes every vector and empties the table.
  void clearAndDestroy();

private:
  std::vector<ZqPhysicsVector*> fVectors;
};

// Deletes a table with its vectors.
struct ZqTableDeleter {
  void operator()(ZqPhysicsTable* table) const;
};
// A table with its vectors, owned alone; it converts to a shared pointer that
// keeps the deleter.
using ZqOwnedTable = std::unique_ptr<ZqPhysicsTable, ZqTableDeleter>;

// A new table of the given capacity, owned by the shared pointers to it: the
// last one to go destroys the vectors and the table. The processes hold their
// tables this way, so that the instances of a process on several threads
// share one set of tables.
std::shared_ptr<ZqPhysicsTable> ZqMakeSharedPhysicsTable(std::size_t capacity);
