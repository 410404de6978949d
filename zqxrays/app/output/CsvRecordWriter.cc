/*
 * Formats each row into one reused line and hands it to a buffered C stream. Create opens the file
 * and writes the header, WriteRow adds a line, and Close flushes, closes and reports. The first
 * failure is kept in fError and later rows are then dropped, so a caller learns of a lost row from
 * Close.
 */
#include "zqxrays/app/output/CsvRecordWriter.hh"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// 1 MiB. A full disk may thus show only when the buffer is flushed, rows later or in Close.
constexpr std::size_t kBufferBytes = 1 << 20;

std::string Escaped(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  // For example a,"b" becomes "a,""b""".
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

} // namespace

std::unique_ptr<ZqCsvRecordWriter> ZqCsvRecordWriter::Create(const std::string& path,
                                                             std::vector<ZqRecordColumn> columns,
                                                             std::string& error) {
  // The "x" makes fopen fail on an existing file instead of emptying it.
  std::FILE* file = std::fopen(path.c_str(), "wx");
  if (file == nullptr) {
    error = "cannot create " + Quoted(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  // Must come before the first write to the stream.
  std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
  std::unique_ptr<ZqCsvRecordWriter> writer(new ZqCsvRecordWriter(std::move(columns), path, file));
  std::string header;
  for (const ZqRecordColumn& column : writer->GetColumns()) {
    header += (header.empty() ? "" : ",") + Escaped(column.name);
  }
  writer->Put(header + "\n");
  return writer;
}

ZqCsvRecordWriter::ZqCsvRecordWriter(std::vector<ZqRecordColumn> columns, std::string path,
                                     std::FILE* file)
    : ZqRecordWriter(std::move(columns)), fPath(std::move(path)), fFile(file) {
  // Labels are escaped once here, not per row. Columns without labels get an empty list, so that
  // the index is the column's.
  for (const ZqRecordColumn& column : GetColumns()) {
    fLabelTexts.emplace_back();
    for (const std::string& label : column.labels) {
      fLabelTexts.back().push_back(Escaped(label));
    }
  }
}

ZqCsvRecordWriter::~ZqCsvRecordWriter() {
  if (fFile != nullptr) {
    std::fclose(fFile);
  }
}

void ZqCsvRecordWriter::Fail() {
  if (fError.empty()) {
    fError = "cannot write " + Quoted(fPath) + ": " + std::strerror(errno);
  }
}

void ZqCsvRecordWriter::Put(const std::string& text) {
  if (fError.empty() && std::fwrite(text.data(), 1, text.size(), fFile) != text.size()) {
    Fail();
  }
}

void ZqCsvRecordWriter::WriteRow(const double* row) {
  if (!fError.empty()) {
    return;
  }
  fLine.clear();
  const std::vector<ZqRecordColumn>& columns = GetColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      fLine += ',';
    }
    char text[32];
    // An empty range, so that a label, appended directly, adds nothing more below.
    std::to_chars_result end{text, std::errc()};
    switch (columns[i].type) {
    case ZqRecordType::Real:
      end = std::to_chars(text, text + sizeof text, row[i]);
      break;
    case ZqRecordType::Integer:
      end = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(row[i]));
      break;
    case ZqRecordType::Label:
      // The value is an index into the column's labels and must be within them.
      fLine += fLabelTexts[i][static_cast<std::size_t>(row[i])];
      break;
    }
    fLine.append(text, end.ptr);
  }
  fLine += '\n';
  Put(fLine);
}

bool ZqCsvRecordWriter::Close(std::string& error) {
  if (fFile != nullptr) {
    if (std::fflush(fFile) != 0) {
      Fail();
    }
    if (std::fclose(fFile) != 0) {
      Fail();
    }
    // Keeps the destructor, or a second Close, from closing the stream again.
    fFile = nullptr;
  }
  error = fError;
  return fError.empty();
}
