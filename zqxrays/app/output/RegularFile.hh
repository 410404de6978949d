// Reading the files of a result folder that another run wrote, such as the
// parts a merge joins: only regular files are read. A FIFO, a device or a
// folder in a file's place is refused at once (opened without blocking and
// looked at before anything is read), so that nothing waits on a FIFO or
// reads a device until memory runs out; a link is followed to what it names,
// which must be a regular file too.
#pragma once

#include <string>

enum class ZqFileRead { kRead, kMissing, kRefused };

// The whole content of a regular file: kRead; kMissing when nothing has that
// name; kRefused, with the reason, when it is no regular file or cannot be
// read.
ZqFileRead ZqReadRegularFile(const std::string& path, std::string& content, std::string& error);

// Whether the path names a regular file that may be read (to be opened by a
// library that takes a path); false with the reason.
bool ZqCheckRegularFile(const std::string& path, std::string& error);
