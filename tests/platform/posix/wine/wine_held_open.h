// A Windows program under Wine that holds a file in the working folder open with share mode 0
// for as long as this object lives, the way a game run under Wine or Proton holds its save.
#pragma once

#include <sys/types.h>
#include <string>

class TWineHeldOpen {
 public:
  explicit TWineHeldOpen(const std::string& Name);
  ~TWineHeldOpen();
  TWineHeldOpen(const TWineHeldOpen&) = delete;
  TWineHeldOpen& operator=(const TWineHeldOpen&) = delete;

 private:
  void LetGo();
  pid_t Process = -1;
  int Release = -1;  // closing it tells the holder to let go
};
