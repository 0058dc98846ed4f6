// The locks and leases the kernel lists for a file, read from /proc/locks: seen without
// opening the file, which would itself break a lease.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Each entry this process holds, as "<kind> <status> <mode>", e.g. "FLOCK ADVISORY WRITE",
// "LEASE ACTIVE WRITE" or "LEASE BREAKING UNLCK", sorted and each once; the processes waiting
// on them are left out.
inline std::vector<std::string> LocksOn(const std::string& Path) {
  struct stat Status;
  if (::stat(Path.c_str(), &Status) != 0) return {};
  char Id[64];
  std::snprintf(Id, sizeof Id, "%02x:%02x:%lu", major(Status.st_dev), minor(Status.st_dev),
                static_cast<unsigned long>(Status.st_ino));
  // /proc/locks is made as it is read, a page at a time, and a list that changes between two
  // pages (other tests lock files all the time) can show an entry twice or not at all: read it
  // a few times and keep each entry once.
  std::set<std::string> Found;
  for (int Pass = 0; Pass < 3; ++Pass) {
    std::ifstream Locks("/proc/locks");
    for (std::string Line; std::getline(Locks, Line);) {
      std::istringstream Fields(Line);
      std::string Number, Kind, State, Mode, Pid, File;
      Fields >> Number >> Kind;
      if (Kind == "->") continue;
      Fields >> State >> Mode >> Pid >> File;
      if (File == Id && Pid == std::to_string(::getpid()))
        Found.insert(Kind + " " + State + " " + Mode);
    }
  }
  return {Found.begin(), Found.end()};
}
