// A fresh folder of this machine's temporary files, removed with the object:
// where a process of an MPI run other than rank 0 keeps its record files
// until it has sent them to rank 0. It lies in $TMPDIR (or /tmp), named
// "zqxrays-rank-<pid>-<host>-XXXXXX"; a rank that is killed leaves its folder
// behind, and the next one made on the same machine removes every such folder
// of this user whose process has ended.
#pragma once

#include <string>

class ZqScratchFolder {
public:
  ZqScratchFolder() = default;
  ~ZqScratchFolder();
  ZqScratchFolder(const ZqScratchFolder&) = delete;
  ZqScratchFolder& operator=(const ZqScratchFolder&) = delete;

  // Removes the folders of ended processes, then makes this one; false with
  // the reason.
  bool Make(std::string& error);
  const std::string& Path() const { return fPath; }

  // The prefix of every such folder's name.
  static constexpr const char* kPrefix = "zqxrays-rank-";

private:
  std::string fPath;
};
