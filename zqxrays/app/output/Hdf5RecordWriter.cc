/*
 * Packs rows into a buffer of one chunk and appends each full buffer to a compressed, growing HDF5
 * table. Create opens the file, writes the attributes and makes the empty dataset; WriteRow fills
 * the buffer and Flush extends the dataset and writes it. Close must end the writing, since it
 * flushes the last partial chunk and returns the outcome. The first failure stays in fError and
 * stops further writing, while Release still closes what is open.
 */
#include "zqxrays/app/output/Hdf5RecordWriter.hh"

#include "zqxrays/app/output/Hdf5Handle.hh"

#include <hdf5.h>

#include <cstring>
#include <type_traits>

// Stops the build where hid_t is another type, rather than letting an identifier be converted.
static_assert(std::is_same_v<hid_t, std::int64_t>, "HDF5 identifiers are 64-bit");

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// What failed, from the innermost description on HDF5's error stack: the
// system's message where the library quotes one ("No space left on device"),
// else the description's first line.
std::string LastHdf5Error() {
  std::string text;
  // The walk starts at the API call and goes inwards. Each description overwrites the one before,
  // so that the innermost remains; returning 0 keeps the walk going.
  H5Ewalk2(
      H5E_DEFAULT, H5E_WALK_DOWNWARD,
      [](unsigned, const H5E_error2_t* entry, void* data) -> herr_t {
        if (entry->desc != nullptr && entry->desc[0] != '\0') {
          *static_cast<std::string*>(data) = entry->desc;
        }
        return 0;
      },
      &text);
  const std::string quoted = "error message = '";
  const std::size_t start = text.find(quoted);
  if (start != std::string::npos) {
    const std::size_t from = start + quoted.size();
    // From "error message = 'No space left on device', ..." this takes the part between the
    // quotes. Without a closing quote find gives npos and the rest of the text is taken.
    return text.substr(from, text.find('\'', from) - from);
  }
  return text.empty() ? "HDF5 error" : text.substr(0, text.find('\n'));
}

// The size in a packed row and the file and memory types of a column.
std::size_t FieldBytes(ZqRecordType type) {
  return type == ZqRecordType::Label ? sizeof(std::int32_t) : 8;
}

// The caller owns the type returned, which is negative on failure. The predefined types are copied
// because HDF5 refuses to close them, and the caller closes whatever it gets. File types are
// little-endian on any machine; memory types are the machine's own, and HDF5 converts between
// them.
hid_t NewFieldType(const ZqRecordColumn& column, bool file) {
  switch (column.type) {
  case ZqRecordType::Integer:
    return H5Tcopy(file ? H5T_STD_I64LE : H5T_NATIVE_INT64);
  case ZqRecordType::Real:
    return H5Tcopy(file ? H5T_IEEE_F64LE : H5T_NATIVE_DOUBLE);
  case ZqRecordType::Label:
    break;
  }
  // A label is stored as its index, with the enumeration giving the names to a reader. HDF5
  // refuses a name used twice, so a column with duplicate labels fails here.
  const hid_t type = H5Tenum_create(file ? H5T_STD_I32LE : H5T_NATIVE_INT32);
  for (std::size_t i = 0; i < column.labels.size() && type >= 0; ++i) {
    const std::int32_t value = static_cast<std::int32_t>(i);
    if (H5Tenum_insert(type, column.labels[i].c_str(), &value) < 0) {
      H5Tclose(type);
      return -1;
    }
  }
  return type;
}

// File and memory rows share the same offsets, without padding. H5Tinsert copies the field's type,
// so each field handle may close at the end of its turn. The caller closes the row type; a failure
// returns a negative value with nothing left open.
hid_t NewRowType(const std::vector<ZqRecordColumn>& columns,
                 const std::vector<std::size_t>& offsets, std::size_t rowBytes, bool file) {
  const hid_t row = H5Tcreate(H5T_COMPOUND, rowBytes);
  for (std::size_t i = 0; i < columns.size() && row >= 0; ++i) {
    const ZqHdf5Handle field(NewFieldType(columns[i], file), H5Tclose);
    if (!field.valid() || H5Tinsert(row, columns[i].name.c_str(), offsets[i], field.get()) < 0) {
      H5Tclose(row);
      return -1;
    }
  }
  return row;
}

// Integers and booleans (as 0 or 1) become 64-bit integers, other numbers doubles, and strings
// UTF-8 text. Anything else, such as an array or null, is stored as its JSON text.
bool WriteAttribute(hid_t object, const std::string& name, const nlohmann::json& value) {
  const ZqHdf5Handle space(H5Screate(H5S_SCALAR), H5Sclose);
  // Must come before the is_number test, which also holds for integers and would turn them into
  // doubles.
  if (value.is_number_integer() || value.is_boolean()) {
    const std::int64_t number =
        value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<std::int64_t>();
    const ZqHdf5Handle attribute(
        H5Acreate2(object, name.c_str(), H5T_STD_I64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
        H5Aclose);
    return attribute.valid() && H5Awrite(attribute.get(), H5T_NATIVE_INT64, &number) >= 0;
  }
  if (value.is_number()) {
    const double number = value.get<double>();
    const ZqHdf5Handle attribute(
        H5Acreate2(object, name.c_str(), H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
        H5Aclose);
    return attribute.valid() && H5Awrite(attribute.get(), H5T_NATIVE_DOUBLE, &number) >= 0;
  }
  const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  const ZqHdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  if (!type.valid() || H5Tset_size(type.get(), H5T_VARIABLE) < 0 ||
      H5Tset_cset(type.get(), H5T_CSET_UTF8) < 0) {
    return false;
  }
  const ZqHdf5Handle attribute(
      H5Acreate2(object, name.c_str(), type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT),
      H5Aclose);
  // For a string of variable length HDF5 expects the address of a pointer to the characters, not
  // the characters themselves.
  const char* data = text.c_str();
  return attribute.valid() && H5Awrite(attribute.get(), type.get(), &data) >= 0;
}

} // namespace

std::unique_ptr<ZqHdf5RecordWriter> ZqHdf5RecordWriter::Create(const std::string& path,
                                                               const std::string& dataset,
                                                               std::vector<ZqRecordColumn> columns,
                                                               const nlohmann::json& attributes,
                                                               std::string& error) {
  // The library's own clean-up at exit would crash on a file whose closing
  // failed (a full disk): the program's end closes nothing left open anyway.
  H5dont_atexit();
  // Failures are reported through the writer, not printed by the library.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  std::unique_ptr<ZqHdf5RecordWriter> writer(new ZqHdf5RecordWriter(std::move(columns), path));
  if (!writer->Open(dataset, attributes)) {
    // Closes whatever Open got as far as opening and hands its failure to the caller.
    writer->Close(error);
    return nullptr;
  }
  return writer;
}

ZqHdf5RecordWriter::ZqHdf5RecordWriter(std::vector<ZqRecordColumn> columns, std::string path)
    : ZqRecordWriter(std::move(columns)), fPath(std::move(path)) {
  // Each offset is the size of the fields before it: a label, a real and an integer column lie at
  // 0, 4 and 12, in rows of 20 bytes.
  for (const ZqRecordColumn& column : GetColumns()) {
    fOffsets.push_back(fRowBytes);
    fRowBytes += FieldBytes(column.type);
  }
  fChunk.resize(kChunkRows * fRowBytes);
}

// Closes without flushing: rows still in the buffer reach the file only through Close.
ZqHdf5RecordWriter::~ZqHdf5RecordWriter() {
  Release();
}

// The file, the memory type and the dataset go into members as soon as they exist, so that Release
// can close them after an early return. The other handles close themselves.
bool ZqHdf5RecordWriter::Open(const std::string& dataset, const nlohmann::json& attributes) {
  const ZqHdf5Handle creation(H5Pcreate(H5P_FILE_CREATE), H5Pclose);
  // Leaves object times out of the file, as below for the dataset; with them, files of equal
  // content could differ by when they were written.
  if (!creation.valid() || H5Pset_obj_track_times(creation.get(), false) < 0) {
    Fail("cannot create");
    return false;
  }
  // H5F_ACC_EXCL fails on an existing file instead of replacing it.
  fFile = H5Fcreate(fPath.c_str(), H5F_ACC_EXCL, creation.get(), H5P_DEFAULT);
  if (fFile < 0) {
    Fail("cannot create");
    return false;
  }
  for (const auto& item : attributes.items()) {
    if (!WriteAttribute(fFile, item.key(), item.value())) {
      Fail("cannot write the attribute " + Quoted(item.key()) + " of");
      return false;
    }
  }
  // The file type is needed only to create the dataset, the memory type again at each flush, hence
  // a member.
  const ZqHdf5Handle fileType(NewRowType(GetColumns(), fOffsets, fRowBytes, true), H5Tclose);
  fMemoryType = NewRowType(GetColumns(), fOffsets, fRowBytes, false);
  // The table starts with no rows and no upper limit, which HDF5 allows only for a chunked layout.
  // A chunk has as many rows as the buffer, so a full buffer fills exactly one and is compressed
  // once. The shuffle filter comes before deflate because filters run in the order they are set,
  // and grouping bytes of like position helps the compression.
  const hsize_t empty = 0;
  const hsize_t unlimited = H5S_UNLIMITED;
  const hsize_t chunk = kChunkRows;
  const ZqHdf5Handle space(H5Screate_simple(1, &empty, &unlimited), H5Sclose);
  const ZqHdf5Handle layout(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
  const bool ready = fileType.valid() && fMemoryType >= 0 && space.valid() && layout.valid() &&
                     H5Pset_chunk(layout.get(), 1, &chunk) >= 0 &&
                     H5Pset_shuffle(layout.get()) >= 0 &&
                     H5Pset_deflate(layout.get(), kDeflateLevel) >= 0 &&
                     H5Pset_obj_track_times(layout.get(), false) >= 0;
  if (ready) {
    fDataset = H5Dcreate2(fFile, dataset.c_str(), fileType.get(), space.get(), H5P_DEFAULT,
                          layout.get(), H5P_DEFAULT);
  }
  // Also reached when a preparation failed, as the dataset was then not created.
  if (fDataset < 0) {
    Fail("cannot create the table " + Quoted(dataset) + " in");
    return false;
  }
  return true;
}

void ZqHdf5RecordWriter::Fail(const std::string& what) {
  // Later failures often follow from the first, and by then HDF5's error stack may describe
  // another call.
  if (fError.empty()) {
    fError = what + " " + Quoted(fPath) + ": " + LastHdf5Error();
  }
}

void ZqHdf5RecordWriter::WriteRow(const double* row) {
  // Also guards the buffer: after a failed flush fPending stays at kChunkRows, and another row
  // would go past the end.
  if (!fError.empty()) {
    return;
  }
  unsigned char* out = fChunk.data() + fPending * fRowBytes;
  const std::vector<ZqRecordColumn>& columns = GetColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    unsigned char* field = out + fOffsets[i];
    if (columns[i].type == ZqRecordType::Real) {
      // Copied bytewise, since a packed field need not be aligned for its type: after one label a
      // real starts at byte 4.
      std::memcpy(field, &row[i], sizeof(double));
    } else if (columns[i].type == ZqRecordType::Integer) {
      const std::int64_t value = static_cast<std::int64_t>(row[i]);
      std::memcpy(field, &value, sizeof value);
    } else {
      const std::int32_t value = static_cast<std::int32_t>(row[i]);
      std::memcpy(field, &value, sizeof value);
    }
  }
  if (++fPending == kChunkRows) {
    Flush();
  }
}

// Appends the buffered rows to the dataset. With 1000 rows written and 24 pending, the dataset
// grows to 1024 rows and rows 1000 to 1023 are selected and written.
void ZqHdf5RecordWriter::Flush() {
  if (fPending == 0 || !fError.empty()) {
    return;
  }
  const hsize_t start = fWritten;
  const hsize_t count = fPending;
  const hsize_t size = start + count;
  if (H5Dset_extent(fDataset, &size) < 0) {
    Fail("cannot write");
    return;
  }
  // Fetched after the extension, as a dataspace obtained earlier would still have the old size and
  // not contain the new rows.
  const ZqHdf5Handle fileSpace(H5Dget_space(fDataset), H5Sclose);
  const ZqHdf5Handle memorySpace(H5Screate_simple(1, &count, nullptr), H5Sclose);
  if (!fileSpace.valid() || !memorySpace.valid() ||
      H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0 ||
      H5Dwrite(fDataset, fMemoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT,
               fChunk.data()) < 0) {
    Fail("cannot write");
    return;
  }
  // The counters move only once the write has succeeded.
  fWritten += fPending;
  fPending = 0;
}

// The dataset and the type are closed before the file: with objects still open, HDF5 puts off the
// real closing, and a failure to write out its buffers would not show here.
void ZqHdf5RecordWriter::Release() {
  if (fDataset >= 0 && H5Dclose(fDataset) < 0) {
    Fail("cannot write");
  }
  if (fMemoryType >= 0) {
    H5Tclose(fMemoryType);
  }
  if (fFile >= 0 && H5Fclose(fFile) < 0) {
    Fail("cannot write");
  }
  // Makes a second call do nothing, as when the destructor runs after Close.
  fDataset = fMemoryType = fFile = -1;
}

bool ZqHdf5RecordWriter::Close(std::string& error) {
  // Must come before Release, which closes the dataset. Calling Close again writes nothing and
  // gives the same result.
  Flush();
  Release();
  error = fError;
  return fError.empty();
}
