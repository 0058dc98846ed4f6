// A fresh temporary folder that is the working directory for the life of the object, the way
// the program runs in a save folder. Removed, with everything in it, afterwards.
#pragma once

#include <filesystem>
#include <string>

class TWorkingFolder {
 public:
  TWorkingFolder();
  ~TWorkingFolder();
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

  const std::filesystem::path& Path() const { return Folder; }
  // The full path of a file in the folder, as error messages name it.
  std::string FullPath(const std::string& Name) const { return (Folder / Name).string(); }

 private:
  std::filesystem::path Previous;
  std::filesystem::path Folder;
};
