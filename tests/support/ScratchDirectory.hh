// Makes a fresh temporary folder the working directory for the lifetime of the
// object, for code that writes files into the working directory; the previous
// working directory comes back and the folder is removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

class ScratchDirectory {
public:
  explicit ScratchDirectory(const std::string& name)
      : fPrevious(std::filesystem::current_path()),
        fPath(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(fPath);
    std::filesystem::create_directories(fPath);
    std::filesystem::current_path(fPath);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(fPrevious);
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

private:
  std::filesystem::path fPrevious;
  std::filesystem::path fPath;
};
