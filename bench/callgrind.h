// The instructions a program runs, counted by Valgrind's callgrind where the processor's
// counter cannot be had (a virtual machine, a container, a kernel without perf events): the
// program runs under callgrind, which counts every instruction of it in user mode, the same
// ones from one run to the next. It writes its counts at the moments asked for: each time the
// program leaves a function that sends a frame to X (the first of these is the first frame),
// and whenever the probe asks through vgdb, which it does while the program waits for events.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

class TCallgrind {
 public:
  // Counts kept in Folder, which must exist; FramesOut names the functions that send a frame.
  TCallgrind(std::filesystem::path Folder, std::vector<std::string> FramesOut)
      : Folder(std::move(Folder)), FramesOut(std::move(FramesOut)) {}

  // The command line that runs Program (with its arguments) under callgrind, each process it
  // starts too.
  std::vector<std::string> Command(const std::vector<std::string>& Program) const {
    std::vector<std::string> Line = {"valgrind",
                                     "--tool=callgrind",
                                     "--quiet",
                                     "--trace-children=yes",
                                     "--vgdb=yes",
                                     "--vgdb-prefix=" + Prefix(),
                                     "--callgrind-out-file=" + (Folder / "count.%p").string()};
    for (const std::string& Function : FramesOut) Line.push_back("--dump-after=" + Function);
    Line.insert(Line.end(), Program.begin(), Program.end());
    return Line;
  }

  // The counts Pid has written so far, in order: the first is from its start on, each other
  // from the one before. A count is whole once its file ends with its totals.
  std::vector<std::uint64_t> Counts(pid_t Pid) const {
    std::vector<std::uint64_t> Found;
    for (int Part = 1;; ++Part) {
      const std::optional<std::uint64_t> Count = Read(File(Pid, Part));
      if (!Count) break;
      Found.push_back(*Count);
    }
    return Found;
  }

  // Has Pid, which waits for events, write what it has counted since its last count. True
  // once it has.
  bool Dump(pid_t Pid) const {
    const std::size_t Before = Counts(Pid).size();
    const pid_t Child = fork();
    if (Child == 0) {
      const std::string PidOption = "--pid=" + std::to_string(Pid);
      const std::string PrefixOption = "--vgdb-prefix=" + Prefix();
      const int Quiet = ::open("/dev/null", O_WRONLY);
      if (Quiet >= 0) {
        ::dup2(Quiet, 1);
        ::dup2(Quiet, 2);
      }
      ::execlp("vgdb", "vgdb", PidOption.c_str(), PrefixOption.c_str(), "dump",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int WaitStatus = 0;
    if (Child < 0 || ::waitpid(Child, &WaitStatus, 0) != Child || WaitStatus != 0) return false;
    for (int i = 0; i < 5000; ++i) {
      if (Counts(Pid).size() > Before) return true;
      ::usleep(1000);
    }
    return false;
  }

  // Asks Pid for its counts until it has run no instruction since the one before: it then
  // waits for events, its start, or what a click set going, done. The counts so far.
  std::optional<std::vector<std::uint64_t>> CountsOnceIdle(pid_t Pid) const {
    for (int Try = 0; Try < 100; ++Try) {
      ::usleep(200 * 1000);
      if (!Dump(Pid)) return std::nullopt;
      std::vector<std::uint64_t> Found = Counts(Pid);
      if (Found.back() == 0) return Found;
    }
    return std::nullopt;
  }

  // The processes that have counted: the program's, and each it started, by process id.
  std::vector<pid_t> Processes() const {
    std::vector<pid_t> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
      const std::string Name = Entry.path().filename().string();
      if (Name.starts_with("count.") && Name.find('.', 6) == std::string::npos)
        Found.push_back(static_cast<pid_t>(std::stol(Name.substr(6))));
    }
    return Found;
  }

  // A count's file while the process runs, with Part 0 for the one it writes at its end.
  std::filesystem::path File(pid_t Pid, int Part) const {
    const std::string Name = "count." + std::to_string(Pid);
    return Folder / (Part == 0 ? Name : Name + "." + std::to_string(Part));
  }

  static std::optional<std::uint64_t> Read(const std::filesystem::path& Path) {
    std::ifstream In(Path);
    std::optional<std::uint64_t> Totals;
    for (std::string Line; std::getline(In, Line);) {
      if (Line.starts_with("totals: ")) Totals = std::stoull(Line.substr(8));
    }
    return Totals;
  }

 private:
  std::string Prefix() const { return (Folder / "vgdb").string(); }

  const std::filesystem::path Folder;
  const std::vector<std::string> FramesOut;
};
