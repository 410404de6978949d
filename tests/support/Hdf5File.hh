// Reads back what the record writers put into an HDF5 file, through the HDF5
// library itself: the fields of a compound table (numbers as doubles, labels
// as their names), the table's chunking and filters, and the root group's
// attributes.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Holds one read-only file handle for the life of the object and answers queries with plain C++
// values, so no HDF5 handle leaves the class. A table query opens its table through a Dataset
// guard, which throws if the table is missing, while attribute queries go straight to the file
// handle. Results are not cached, so queries may come in any order and each looks its table or
// attribute up again. Temporary handles are closed by hand inside each method, so an early exit
// added there must close them too.
class Hdf5File {
public:
  // As the writers do, before the library starts: no clean-up at exit, which
  // would crash on a file whose closing failed.
  explicit Hdf5File(const std::filesystem::path& path)
      : fFile((H5dont_atexit(), H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT))) {
    // HDF5 reports failure by a negative handle. Throwing here means the destructor never runs, so
    // no invalid handle is closed.
    if (fFile < 0) {
      throw std::runtime_error("cannot open " + path.string());
    }
  }
  ~Hdf5File() { H5Fclose(fFile); }
  // A copy would close the same file handle a second time.
  Hdf5File(const Hdf5File&) = delete;
  Hdf5File& operator=(const Hdf5File&) = delete;

  std::size_t Rows(const std::string& table) const {
    const Dataset data(fFile, table);
    const hid_t space = H5Dget_space(data.id);
    hsize_t rows = 0;
    // The library writes one extent per dimension into this single variable, so the table must be
    // one-dimensional.
    H5Sget_simple_extent_dims(space, &rows, nullptr);
    H5Sclose(space);
    return rows;
  }

  std::vector<std::string> FieldNames(const std::string& table) const {
    const Dataset data(fFile, table);
    std::vector<std::string> names;
    for (int i = 0; i < H5Tget_nmembers(data.type); ++i) {
      char* name = H5Tget_member_name(data.type, static_cast<unsigned>(i));
      names.emplace_back(name);
      // The name was allocated inside the library and must go back through its own release
      // function, after the copy above.
      H5free_memory(name);
    }
    return names;
  }

  // One field of every row; an enumeration's values as their integers.
  std::vector<double> Numbers(const std::string& table, const std::string& field) const {
    const Dataset data(fFile, table);
    const int index = H5Tget_member_index(data.type, field.c_str());
    if (index < 0) {
      throw std::runtime_error("no field " + field);
    }
    const hid_t member = H5Tget_member_type(data.type, static_cast<unsigned>(index));
    const H5T_class_t kind = H5Tget_class(member);
    // Predefined types may not be closed, so a copy is taken to give the H5Tclose below something
    // it owns. Integers of other widths are widened to 64 bits by the library during the read.
    const hid_t native = kind == H5T_ENUM ? H5Tcopy(H5T_NATIVE_INT32)
                                          : (kind == H5T_FLOAT ? H5Tcopy(H5T_NATIVE_DOUBLE)
                                                               : H5Tcopy(H5T_NATIVE_INT64));
    const std::size_t size = H5Tget_size(native);
    // The memory type has only the wanted field, at offset 0. HDF5 matches compound members by
    // name, so the others are left out and the values lie packed: three rows of a double take 24
    // bytes, at offsets 0, 8 and 16.
    const hid_t memory = H5Tcreate(H5T_COMPOUND, size);
    // An enumeration is read through its own type over native integers.
    hid_t field_type = native;
    if (kind == H5T_ENUM) {
      field_type = H5Tget_native_type(member, H5T_DIR_ASCEND);
    }
    H5Tinsert(memory, field.c_str(), 0, field_type);
    std::vector<unsigned char> bytes(Rows(table) * size);
    const herr_t status = H5Dread(data.id, memory, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data());
    std::vector<double> values;
    // A failed read skips the loop but not the closing of the handles below; the exception waits
    // until they are released.
    for (std::size_t i = 0; status >= 0 && i < bytes.size(); i += size) {
      if (kind == H5T_FLOAT) {
        double x;
        // Copying the bytes avoids reading a number through a pointer into a byte buffer, which
        // the aliasing rules forbid.
        std::memcpy(&x, &bytes[i], sizeof x);
        values.push_back(x);
      } else if (kind == H5T_ENUM) {
        std::int32_t x;
        std::memcpy(&x, &bytes[i], sizeof x);
        values.push_back(x);
      } else {
        std::int64_t x;
        std::memcpy(&x, &bytes[i], sizeof x);
        // Exact up to a magnitude of 2^53; larger integers may be rounded.
        values.push_back(static_cast<double>(x));
      }
    }
    // Only an enumeration has a second handle here; otherwise both names stand for one handle,
    // which must be closed once.
    if (field_type != native) {
      H5Tclose(field_type);
    }
    H5Tclose(memory);
    H5Tclose(native);
    H5Tclose(member);
    if (status < 0) {
      throw std::runtime_error("cannot read " + field);
    }
    return values;
  }

  // The names of an enumeration field, by value 0, 1, ...
  std::vector<std::string> Labels(const std::string& table, const std::string& field) const {
    const Dataset data(fFile, table);
    const hid_t member = H5Tget_member_type(
        data.type, static_cast<unsigned>(H5Tget_member_index(data.type, field.c_str())));
    std::vector<std::string> labels;
    for (int i = 0; i < H5Tget_nmembers(member); ++i) {
      std::int32_t value = 0;
      H5Tget_member_value(member, static_cast<unsigned>(i), &value);
      char* name = H5Tget_member_name(member, static_cast<unsigned>(i));
      // Members may come in any order, and the value is the index, so it must not be negative. If
      // value 2 comes first, the list grows to three entries, and 0 and 1 stay empty until their
      // members arrive.
      if (static_cast<std::size_t>(value) >= labels.size()) {
        labels.resize(static_cast<std::size_t>(value) + 1);
      }
      labels[static_cast<std::size_t>(value)] = name;
      H5free_memory(name);
    }
    H5Tclose(member);
    return labels;
  }

  // Rows per chunk and the filters in order (their HDF5 identifiers).
  hsize_t ChunkRows(const std::string& table) const {
    const Dataset data(fFile, table);
    const hid_t layout = H5Dget_create_plist(data.id);
    hsize_t rows = 0;
    // For a table that is not chunked this call fails and the result stays 0.
    H5Pget_chunk(layout, 1, &rows);
    H5Pclose(layout);
    return rows;
  }
  std::vector<int> Filters(const std::string& table) const {
    const Dataset data(fFile, table);
    const hid_t layout = H5Dget_create_plist(data.id);
    std::vector<int> filters;
    for (int i = 0; i < H5Pget_nfilters(layout); ++i) {
      unsigned flags = 0;
      std::size_t count = 0;
      // Only the returned identifier is wanted, so no room is offered for the filter's parameters
      // or name.
      filters.push_back(H5Pget_filter2(layout, static_cast<unsigned>(i), &flags, &count, nullptr, 0,
                                       nullptr, nullptr));
    }
    H5Pclose(layout);
    return filters;
  }

  std::vector<std::string> AttributeNames() const {
    std::vector<std::string> names;
    // Iterating by name in increasing order makes the result independent of the order of writing.
    // The lambda captures nothing because the C interface takes a plain function pointer; the list
    // travels through the last argument, and returning 0 continues the iteration.
    H5Aiterate2(
        fFile, H5_INDEX_NAME, H5_ITER_INC, nullptr,
        [](hid_t, const char* name, const H5A_info_t*, void* data) -> herr_t {
          static_cast<std::vector<std::string>*>(data)->emplace_back(name);
          return 0;
        },
        &names);
    return names;
  }
  H5T_class_t AttributeClass(const std::string& name) const {
    const hid_t attribute = H5Aopen(fFile, name.c_str(), H5P_DEFAULT);
    const hid_t type = H5Aget_type(attribute);
    const H5T_class_t kind = H5Tget_class(type);
    H5Tclose(type);
    H5Aclose(attribute);
    return kind;
  }
  std::string Text(const std::string& name) const {
    const hid_t attribute = H5Aopen(fFile, name.c_str(), H5P_DEFAULT);
    const hid_t type = H5Aget_type(attribute);
    char* text = nullptr;
    // For a variable-length string the library allocates the text and stores its address here,
    // hence the pointer to a pointer. The text is copied before it is released.
    H5Aread(attribute, type, &text);
    std::string value = text != nullptr ? text : "";
    H5free_memory(text);
    H5Tclose(type);
    H5Aclose(attribute);
    return value;
  }
  long long Integer(const std::string& name) const {
    const hid_t attribute = H5Aopen(fFile, name.c_str(), H5P_DEFAULT);
    long long value = 0;
    // The library converts from the stored width; if the read fails, the result stays 0 and
    // nothing is thrown.
    H5Aread(attribute, H5T_NATIVE_LLONG, &value);
    H5Aclose(attribute);
    return value;
  }
  double Real(const std::string& name) const {
    const hid_t attribute = H5Aopen(fFile, name.c_str(), H5P_DEFAULT);
    double value = 0;
    H5Aread(attribute, H5T_NATIVE_DOUBLE, &value);
    H5Aclose(attribute);
    return value;
  }

private:
  // Closes a table's two handles on every way out of a method, exceptions included.
  struct Dataset {
    Dataset(hid_t file, const std::string& name)
        : id(H5Dopen2(file, name.c_str(), H5P_DEFAULT)), type(H5Dget_type(id)) {
      if (id < 0) {
        throw std::runtime_error("no table " + name);
      }
    }
    ~Dataset() {
      H5Tclose(type);
      H5Dclose(id);
    }
    // Must stay declared before the type, whose initialiser uses it: members are initialised in
    // order of declaration.
    hid_t id;
    hid_t type;
  };

  hid_t fFile;
};
