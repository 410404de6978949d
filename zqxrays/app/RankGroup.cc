/*
 * Joins the process to an MPI run when a launcher's variables are set, and moves files and blocks
 * of numbers to rank 0 with blocking messages. A transfer sends its size first and then its data
 * in chunks; sender and receiver step through the same chunk loop, so their calls pair up. Tags 0
 * and 1 carry file lists, tags 2 and 3 blocks of numbers.
 */
#include "zqxrays/app/RankGroup.hh"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#ifdef ZQ_HAVE_MPI
#include <mpi.h>
#endif

namespace {

#ifdef ZQ_HAVE_MPI
// Files as one text: per file its name, a newline, its size in bytes, a
// newline and its content.
std::string Pack(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, content] : files) {
    // The size lets the content hold newlines or any other bytes, but a name must hold no newline,
    // since Unpack ends it at the first one.
    text += name + '\n' + std::to_string(content.size()) + '\n' + content;
  }
  return text;
}

std::map<std::string, std::string> Unpack(const std::string& text) {
  std::map<std::string, std::string> files;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nameEnd = text.find('\n', at);
    // When no newline was found, nameEnd + 1 wraps to 0 and this search is harmless; the test
    // below catches both cases.
    const std::size_t sizeEnd = text.find('\n', nameEnd + 1);
    if (nameEnd == std::string::npos || sizeEnd == std::string::npos) {
      throw std::runtime_error("ZqRankGroup: a damaged file list");
    }
    const std::size_t size = std::stoull(text.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
    // Subtracts rather than adds, because sizeEnd + 1 + size could wrap around for a huge size and
    // pass the test.
    if (size > text.size() - sizeEnd - 1) {
      throw std::runtime_error("ZqRankGroup: a damaged file list");
    }
    files[text.substr(at, nameEnd - at)] = text.substr(sizeEnd + 1, size);
    at = sizeEnd + 1 + size;
  }
  return files;
}

// Messages of at most 1 GiB, below the int counts of MPI.
constexpr std::size_t kChunk = std::size_t(1) << 30;
#endif

} // namespace

bool ZqRankGroup::IsAvailable() {
#ifdef ZQ_HAVE_MPI
  return true;
#else
  return false;
#endif
}

int ZqRankGroup::LaunchedSize() {
  // The first variable that is set decides. Text that is no number gives 0 from atoi, and so a
  // size of 1.
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"}) {
    if (const char* value = std::getenv(name)) {
      const int size = std::atoi(value);
      return size > 1 ? size : 1;
    }
  }
  return 1;
}

ZqRankGroup::ZqRankGroup([[maybe_unused]] int& argc, [[maybe_unused]] char**& argv) {
#ifdef ZQ_HAVE_MPI
  const bool launched =
      std::getenv("OMPI_COMM_WORLD_SIZE") || std::getenv("PMI_SIZE") || std::getenv("PMIX_RANK");
  if (!launched) {
    return;
  }
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  fJoined = true;
  MPI_Comm_rank(MPI_COMM_WORLD, &fRank);
  MPI_Comm_size(MPI_COMM_WORLD, &fSize);
  MPI_Comm local;
  // Groups the processes that can share memory, which gives the count on this machine. Only the
  // size is kept, so the communicator is freed at once.
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &local);
  MPI_Comm_size(local, &fLocalSize);
  MPI_Comm_free(&local);
#endif
}

ZqRankGroup::~ZqRankGroup() {
#ifdef ZQ_HAVE_MPI
  // MPI cannot be initialised again once finalised, so the group has to outlive every MPI call of
  // the program.
  if (fJoined) {
    MPI_Finalize();
  }
#endif
}

void ZqRankGroup::Abort([[maybe_unused]] int status) const {
#ifdef ZQ_HAVE_MPI
  if (fJoined && fSize > 1) {
    MPI_Abort(MPI_COMM_WORLD, status);
  }
#endif
}

std::vector<int> ZqRankGroup::AllGather(int value) const {
  // For a group that has not joined, fSize is 1 and this is already the answer.
  std::vector<int> values(static_cast<std::size_t>(fSize), value);
#ifdef ZQ_HAVE_MPI
  if (fJoined) {
    MPI_Allgather(&value, 1, MPI_INT, values.data(), 1, MPI_INT, MPI_COMM_WORLD);
  }
#endif
  return values;
}

std::vector<std::map<std::string, std::string>>
ZqRankGroup::GatherFiles(const std::map<std::string, std::string>& files) const {
  if (!fJoined) {
    return {files};
  }
  std::vector<std::map<std::string, std::string>> gathered;
#ifdef ZQ_HAVE_MPI
  const std::string text = Pack(files);
  if (fRank != 0) {
    // Sent ahead so that rank 0 can allocate the whole text before the chunks arrive.
    const std::uint64_t size = text.size();
    MPI_Send(&size, 1, MPI_UINT64_T, 0, 0, MPI_COMM_WORLD);
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
      const auto count = static_cast<int>(std::min(kChunk, text.size() - at));
      MPI_Send(text.data() + at, count, MPI_CHAR, 0, 1, MPI_COMM_WORLD);
    }
    return gathered;
  }
  // Own files first, then the other ranks in order, so that the index in the result is the rank.
  gathered.push_back(files);
  for (int rank = 1; rank < fSize; ++rank) {
    std::uint64_t size = 0;
    MPI_Recv(&size, 1, MPI_UINT64_T, rank, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    std::string received(size, '\0');
    for (std::size_t at = 0; at < received.size(); at += kChunk) {
      const auto count = static_cast<int>(std::min<std::size_t>(kChunk, received.size() - at));
      MPI_Recv(received.data() + at, count, MPI_CHAR, rank, 1, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    gathered.push_back(Unpack(received));
  }
#endif
  return gathered;
}

void ZqRankGroup::SendToRoot([[maybe_unused]] const std::vector<double>& block) const {
#ifdef ZQ_HAVE_MPI
  const std::uint64_t size = block.size();
  // An empty block sends only this 0, which ReceiveFrom turns into false.
  MPI_Send(&size, 1, MPI_UINT64_T, 0, 2, MPI_COMM_WORLD);
  // Counts doubles, not bytes: 2^30 / 8 = 134217728 numbers in a full message.
  for (std::size_t at = 0; at < block.size(); at += kChunk / sizeof(double)) {
    const auto count = static_cast<int>(std::min(kChunk / sizeof(double), block.size() - at));
    MPI_Send(block.data() + at, count, MPI_DOUBLE, 0, 3, MPI_COMM_WORLD);
  }
#endif
}

bool ZqRankGroup::ReceiveFrom([[maybe_unused]] int rank,
                              [[maybe_unused]] std::vector<double>& block) const {
#ifdef ZQ_HAVE_MPI
  std::uint64_t size = 0;
  MPI_Recv(&size, 1, MPI_UINT64_T, rank, 2, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  block.resize(size);
  for (std::size_t at = 0; at < block.size(); at += kChunk / sizeof(double)) {
    const auto count = static_cast<int>(std::min(kChunk / sizeof(double), block.size() - at));
    MPI_Recv(block.data() + at, count, MPI_DOUBLE, rank, 3, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
  return size > 0;
#else
  return false;
#endif
}
