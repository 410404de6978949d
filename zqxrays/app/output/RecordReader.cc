#include "zqxrays/app/output/RecordReader.hh"

#include "zqxrays/app/output/Hdf5Handle.hh"
#include "zqxrays/app/output/RegularFile.hh"

#include <hdf5.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The fields of a CSV record (quotes as the writer escapes them); false for
// an unfinished quote.
bool SplitRecord(const std::string& record, std::vector<std::string>& fields) {
  // One empty field from the start, and a new one at each comma outside quotes, so that "a,,b"
  // gives three fields and an empty record gives one.
  fields.assign(1, "");
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted && c == '"') {
      // Inside quotes, a doubled quote is one quote of the text and a single one ends the quoted
      // part: "a""b" in the file reads as a"b.
      if (i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (quoted) {
      fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return !quoted;
}

// A field as the value of its column; false when it is none.
bool FieldValue(const std::string& field, const ZqRecordColumn& column, double& value) {
  const char* end = field.data() + field.size();
  if (column.type == ZqRecordType::Label) {
    const auto it = std::find(column.labels.begin(), column.labels.end(), field);
    // For an unknown name this is the size of the list, no valid index; the caller must look at
    // the result first.
    value = static_cast<double>(it - column.labels.begin());
    return it != column.labels.end();
  }
  if (column.type == ZqRecordType::Integer) {
    std::int64_t number = 0;
    const auto [last, status] = std::from_chars(field.data(), end, number);
    value = static_cast<double>(number);
    // Both tests are needed: from_chars stops without an error at the x of "12x", and only last ==
    // end refuses what follows the number. An empty field fails by its status.
    return status == std::errc() && last == end;
  }
  const auto [last, status] = std::from_chars(field.data(), end, value);
  return status == std::errc() && last == end;
}

// The memory type of a packed row of the columns (64-bit integers and reals,
// labels as an enumeration of their names over 32-bit integers), whose
// conversion from the file's type checks the names and the labels; and the
// offset of each field.
hid_t NewRowType(const std::vector<ZqRecordColumn>& columns, std::vector<std::size_t>& offsets) {
  // Fields follow one another without padding: an integer, a label and a real lie at 0, 8 and 12
  // in a row of 20 bytes. The offsets are appended, so the caller's list must start empty.
  std::size_t bytes = 0;
  for (const ZqRecordColumn& column : columns) {
    offsets.push_back(bytes);
    bytes += column.type == ZqRecordType::Label ? sizeof(std::int32_t) : 8;
  }
  const hid_t row = H5Tcreate(H5T_COMPOUND, bytes);
  for (std::size_t i = 0; i < columns.size() && row >= 0; ++i) {
    hid_t field = -1;
    if (columns[i].type == ZqRecordType::Integer) {
      field = H5Tcopy(H5T_NATIVE_INT64);
    } else if (columns[i].type == ZqRecordType::Real) {
      field = H5Tcopy(H5T_NATIVE_DOUBLE);
    } else {
      field = H5Tenum_create(H5T_NATIVE_INT32);
      for (std::size_t j = 0; j < columns[i].labels.size() && field >= 0; ++j) {
        const auto value = static_cast<std::int32_t>(j);
        H5Tenum_insert(field, columns[i].labels[j].c_str(), &value);
      }
    }
    // H5Tinsert copies the field's type into the row, so this handle may close it at the end of
    // the round.
    const ZqHdf5Handle type(field, H5Tclose);
    if (!type.valid() || H5Tinsert(row, columns[i].name.c_str(), offsets[i], type.get()) < 0) {
      // The row type belongs to no handle yet, so it must be closed by hand before leaving.
      H5Tclose(row);
      return -1;
    }
  }
  return row;
}

// Whether an enumeration of the file has exactly these names, the i-th of
// value i (HDF5 converts enumerations of other names unsafely).
bool SameLabels(hid_t type, const std::vector<std::string>& labels) {
  // The size is compared before any value is fetched, because H5Tget_member_value writes as many
  // bytes as the enumeration's type has, and `value` below has room for four.
  if (H5Tget_class(type) != H5T_ENUM || H5Tget_nmembers(type) != static_cast<int>(labels.size()) ||
      H5Tget_size(type) != sizeof(std::int32_t)) {
    return false;
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    char* name = H5Tget_member_name(type, static_cast<unsigned>(i));
    std::int32_t value = -1;
    const bool same = name != nullptr && labels[i] == name &&
                      H5Tget_member_value(type, static_cast<unsigned>(i), &value) >= 0 &&
                      value == static_cast<std::int32_t>(i);
    // HDF5 allocated the name, so HDF5 must free it, and only after the comparison above has used
    // it.
    H5free_memory(name);
    if (!same) {
      return false;
    }
  }
  return true;
}

// Whether the file's row type has exactly these fields, in order, labels of
// the same names.
bool SameFields(hid_t fileType, const std::vector<ZqRecordColumn>& columns) {
  if (H5Tget_class(fileType) != H5T_COMPOUND ||
      H5Tget_nmembers(fileType) != static_cast<int>(columns.size())) {
    return false;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Names are compared by position, so the same columns in another order are refused.
    char* name = H5Tget_member_name(fileType, static_cast<unsigned>(i));
    const bool sameName = name != nullptr && columns[i].name == name;
    H5free_memory(name);
    const ZqHdf5Handle field(H5Tget_member_type(fileType, static_cast<unsigned>(i)), H5Tclose);
    if (!sameName || !field.valid() ||
        (columns[i].type == ZqRecordType::Label && !SameLabels(field.get(), columns[i].labels))) {
      return false;
    }
  }
  return true;
}

} // namespace

bool ZqRecordReader::ReadCsv(const std::string& path, const std::vector<ZqRecordColumn>& columns,
                             std::size_t blockRows, const Sink& sink, std::string& error) {
  std::string why;
  if (!ZqCheckRegularFile(path, why)) {
    error = "cannot read " + Quoted(path) + ": it " + why;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + Quoted(path);
    return false;
  }
  std::vector<double> block;
  std::vector<std::string> fields;
  std::string record;
  std::string line;
  std::size_t number = 0; // of the record's first line
  for (std::size_t lines = 1; std::getline(in, line); ++lines) {
    if (record.empty()) {
      number = lines;
      record = line;
    } else {
      record += '\n' + line;
    }
    if (!SplitRecord(record, fields)) {
      continue; // a quoted label goes on on the next line
    }
    record.clear();
    const std::string where = Quoted(path) + " line " + std::to_string(number);
    if (fields.size() != columns.size()) {
      error = where + ": " + std::to_string(fields.size()) + " fields for " +
              std::to_string(columns.size()) + " columns";
      return false;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (number == 1) {
        if (fields[i] != columns[i].name) {
          error = where + ": the column " + Quoted(fields[i]) + " where " +
                  Quoted(columns[i].name) + " belongs";
          return false;
        }
        continue;
      }
      double value = 0.0;
      if (!FieldValue(fields[i], columns[i], value)) {
        error = where + ": " + Quoted(fields[i]) + " is no value of " + Quoted(columns[i].name);
        return false;
      }
      block.push_back(value);
    }
    if (block.size() >= blockRows * columns.size()) {
      sink(block);
      block.clear();
    }
  }
  if (!record.empty() || number == 0) {
    error = Quoted(path) + (number == 0 ? ": no header line" : ": a quote left open at the end");
    return false;
  }
  if (!block.empty()) {
    sink(block);
  }
  return true;
}

bool ZqRecordReader::ReadHdf5(const std::string& path, const std::string& dataset,
                              const std::vector<ZqRecordColumn>& columns, std::size_t blockRows,
                              const Sink& sink, std::string& error) {
  std::string why;
  if (!ZqCheckRegularFile(path, why)) {
    error = "cannot read " + Quoted(path) + ": it " + why;
    return false;
  }
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const ZqHdf5Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  const ZqHdf5Handle table(file.valid() ? H5Dopen2(file.get(), dataset.c_str(), H5P_DEFAULT) : -1,
                           H5Dclose);
  if (!table.valid()) {
    error = "cannot read the table " + Quoted(dataset) + " of " + Quoted(path);
    return false;
  }
  const ZqHdf5Handle fileType(H5Dget_type(table.get()), H5Tclose);
  std::vector<std::size_t> offsets;
  const ZqHdf5Handle rowType(NewRowType(columns, offsets), H5Tclose);
  const ZqHdf5Handle space(H5Dget_space(table.get()), H5Sclose);
  hsize_t rows = 0;
  if (!fileType.valid() || !SameFields(fileType.get(), columns) || !rowType.valid() ||
      !space.valid() || H5Sget_simple_extent_ndims(space.get()) != 1 ||
      H5Sget_simple_extent_dims(space.get(), &rows, nullptr) < 0) {
    error = Quoted(path) + ": the table " + Quoted(dataset) + " has other columns or labels";
    return false;
  }
  const std::size_t rowBytes = H5Tget_size(rowType.get());
  std::vector<unsigned char> packed(blockRows * rowBytes);
  std::vector<double> block;
  for (hsize_t start = 0; start < rows; start += blockRows) {
    const hsize_t count = std::min<hsize_t>(blockRows, rows - start);
    const ZqHdf5Handle memory(H5Screate_simple(1, &count, nullptr), H5Sclose);
    if (!memory.valid() ||
        H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0 ||
        H5Dread(table.get(), rowType.get(), memory.get(), space.get(), H5P_DEFAULT, packed.data()) <
            0) {
      error = "cannot read the rows of " + Quoted(path) + " from " + std::to_string(start);
      return false;
    }
    block.clear();
    for (hsize_t row = 0; row < count; ++row) {
      const unsigned char* in = packed.data() + row * rowBytes;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const unsigned char* field = in + offsets[i];
        if (columns[i].type == ZqRecordType::Real) {
          double value = 0.0;
          std::memcpy(&value, field, sizeof value);
          block.push_back(value);
        } else if (columns[i].type == ZqRecordType::Integer) {
          std::int64_t value = 0;
          std::memcpy(&value, field, sizeof value);
          block.push_back(static_cast<double>(value));
        } else {
          std::int32_t value = 0;
          std::memcpy(&value, field, sizeof value);
          if (value < 0 || static_cast<std::size_t>(value) >= columns[i].labels.size()) {
            error = Quoted(path) + " row " + std::to_string(start + row) + ": a " +
                    Quoted(columns[i].name) + " of no label";
            return false;
          }
          block.push_back(static_cast<double>(value));
        }
      }
    }
    sink(block);
  }
  return true;
}
