// Records as an HDF5 file: one table, a one-dimensional dataset of a compound
// type whose fields are the columns in order (integers as 64-bit and reals as
// 64-bit IEEE numbers, little-endian; labels as an enumeration of their names
// over 32-bit integers), packed, chunked by kChunkRows rows and compressed
// (shuffle, then deflate). The root group carries the attributes given at
// creation. Rows are kept until a chunk is full, then written: memory holds
// at most one chunk. No time stamps are stored, so the same rows and
// attributes give the same bytes.
#pragma once

#include "zqxrays/app/output/RecordWriter.hh"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZqHdf5RecordWriter : public ZqRecordWriter {
public:
  static constexpr std::size_t kChunkRows = 8192;
  // Deflate's fastest level: the records (mostly doubles) shrink about as much
  // (2.2 : 1) as at level 6, twice as fast.
  static constexpr unsigned kDeflateLevel = 1;

  // A new file at `path` (which must not exist) holding an empty table named
  // `dataset` and, on its root group, one attribute per member of
  // `attributes`: strings as UTF-8 text, integers as 64-bit integers, other
  // numbers as doubles, booleans as 0 or 1, objects and arrays as their JSON
  // text. Null with the reason.
  static std::unique_ptr<ZqHdf5RecordWriter>
  Create(const std::string& path, const std::string& dataset, std::vector<ZqRecordColumn> columns,
         const nlohmann::json& attributes, std::string& error);
  ~ZqHdf5RecordWriter() override;

  bool Close(std::string& error) override;

private:
  ZqHdf5RecordWriter(std::vector<ZqRecordColumn> columns, std::string path);
  bool Open(const std::string& dataset, const nlohmann::json& attributes);
  void WriteRow(const double* row) override;
  void Flush();
  void Fail(const std::string& what);
  void Release();

  std::string fPath;
  // HDF5 identifiers (hid_t), -1 when not open.
  std::int64_t fFile = -1;
  std::int64_t fDataset = -1;
  std::int64_t fMemoryType = -1;
  std::vector<std::size_t> fOffsets; // of each field in a packed row
  std::size_t fRowBytes = 0;
  std::vector<unsigned char> fChunk; // rows not yet written
  std::size_t fPending = 0;
  std::size_t fWritten = 0;
  std::string fError; // the first failure
};
