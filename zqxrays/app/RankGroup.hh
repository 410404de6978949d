// The processes of one MPI run (`mpirun -n R zqxrays run ...`), or this
// process alone: the program built without MPI, or started without an MPI
// launcher. Only the first process (rank 0) writes results; the others send
// theirs to it. Every call below is collective: each process of the group
// makes it, in the same order. MPI is used from the main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

class ZqRankGroup {
public:
  // Whether the program was built with MPI.
  static bool IsAvailable();
  // The processes an MPI launcher started together with this one, from the
  // launcher's environment (OMPI_COMM_WORLD_SIZE, PMI_SIZE); 1 when none.
  static int LaunchedSize();

  // Joins the MPI run when there is one to join (built with MPI and started
  // by a launcher), else a group of this process alone.
  ZqRankGroup(int& argc, char**& argv);
  ~ZqRankGroup();
  ZqRankGroup(const ZqRankGroup&) = delete;
  ZqRankGroup& operator=(const ZqRankGroup&) = delete;

  int GetRank() const { return fRank; }
  int GetSize() const { return fSize; }
  // The processes of the group on this machine (this one included).
  int GetLocalSize() const { return fLocalSize; }

  // Ends every process of an MPI run of several at once with `status`, for a
  // failure that leaves the others waiting; nothing for a group of one.
  void Abort(int status) const;

  // Every process's value, in rank order, on every process.
  std::vector<int> AllGather(int value) const;
  // Every process's files (name and content), in rank order, on rank 0; the
  // others get nothing back. Contents of any size.
  std::vector<std::map<std::string, std::string>>
  GatherFiles(const std::map<std::string, std::string>& files) const;

  // A block of numbers from this process (not rank 0) to rank 0; an empty
  // block ends this process's blocks.
  void SendToRoot(const std::vector<double>& block) const;
  // On rank 0, the next block from `rank` into `block`: false at its end.
  bool ReceiveFrom(int rank, std::vector<double>& block) const;

private:
  bool fJoined = false; // MPI initialised here
  int fRank = 0;
  int fSize = 1;
  int fLocalSize = 1;
};
