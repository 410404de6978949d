// The output folder of a run, written all at once: the files go into a fresh
// temporary folder beside it, which is then swapped into place (an atomic
// exchange of the two names where the file system has one, a plain rename
// when there is no folder yet) before the previous result is removed. The
// folder therefore holds either all of its previous content or all of the new
// files, and a failure leaves no temporary folder behind.
//
// Files may also be written into the temporary folder while the run goes
// (Open, GetTemporary) before the last ones are added and the folder is put
// in place (Commit); a temporary folder never committed is removed with this
// object.
//
// Only a folder that is missing, empty or holds nothing but results (regular
// files named "summary.json", "xtr-tables.json", "run.json", "log.txt",
// "merge.json", "validation.json", "report.md", "complete.json", "*.csv",
// "*.h5" or the figures "*.png") is replaced, so that pointing the output at a folder of
// other files loses none of them. A link, dangling or not, stands for the
// folder it names.
//
// A folder that cannot be exchanged (a mount point, such as a container's
// mounted volume, or a folder in a parent one may not write into, or not
// rename in) is written inside instead, file by file: the files go into a
// hidden temporary folder in it (".zqxrays-partial-XXXXXX"), the completion
// marker "complete.json" (the files and their sizes) is removed first, each
// file is renamed into place (each whole or absent), the previous result's
// other files are removed, and the marker is written last. A reader that
// finds "complete.json" finds the whole result; a failure leaves it absent.
// Whether the folder can be exchanged is found before anything runs
// (CheckTarget), so that no run fails at the end for it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

class ZqResultFolder {
public:
  explicit ZqResultFolder(const std::string& path);
  ~ZqResultFolder();
  ZqResultFolder(const ZqResultFolder&) = delete;
  ZqResultFolder& operator=(const ZqResultFolder&) = delete;

  // Whether a result may be written there: the folder can be replaced and
  // either its parent (or the nearest existing ancestor) is a folder one may
  // write into and rename it in, or it is a folder one may write into (then
  // written inside). False with the reason.
  bool CheckTarget(std::string& error) const;

  // The name of the completion marker of a folder written inside.
  static constexpr const char* kCompletionMarker = "complete.json";

  // Replaces the folder by one holding exactly these files (name, content).
  // False with the reason; the previous content is then untouched.
  bool Write(const std::map<std::string, std::string>& files, std::string& error);

  // Makes the temporary folder (once); false with the reason.
  bool Open(std::string& error);
  // The temporary folder while it is open, else empty.
  const std::filesystem::path& GetTemporary() const { return fTemporary; }
  // Adds these files to the temporary folder, which must be open, and puts
  // it in place of the folder; false with the reason, the previous content
  // untouched. The temporary folder is gone afterwards either way.
  bool Commit(const std::map<std::string, std::string>& files, std::string& error);
  // Removes the temporary folder, if open, with what it holds.
  void Discard();

private:
  enum class Way { kExchange, kInside, kNone };
  // How the result can be put in place; kNone with the reason.
  Way FindWay(std::string& error) const;
  bool CheckReplaceable(std::string& error) const;
  bool Fill(const std::filesystem::path& folder, const std::map<std::string, std::string>& files,
            std::string& error) const;
  bool Swap(const std::filesystem::path& temporary, std::string& error) const;
  // Moves the files of the temporary folder into the folder, marker last.
  bool PutInside(const std::filesystem::path& temporary, std::string& error) const;

  // The prefix of a hidden folder beside the result ("previous", "partial").
  std::string Hidden(const char* role) const;

  std::string fGiven;           // the path as given, for messages
  std::filesystem::path fFinal; // absolute, without a trailing separator
  std::filesystem::path fTemporary;
  bool fInside = false; // the temporary folder is inside the folder
};
