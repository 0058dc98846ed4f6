// Another process that holds a file open for as long as this object lives, the way a running
// game holds its save.
#pragma once

#include <string>

enum class THold {
  Plain,   // opened, no lock taken: what most programs do
  Locked,  // opened with an exclusive lock (flock on POSIX); on Windows, share mode 0
};

class THeldOpen {
 public:
  THeldOpen(const std::string& Path, THold How);
  ~THeldOpen();
  THeldOpen(const THeldOpen&) = delete;
  THeldOpen& operator=(const THeldOpen&) = delete;

 private:
  void LetGo();
  long long Process;  // pid or process handle
  long long Channel;  // closing it tells the process to let go
};
