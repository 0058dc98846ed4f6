#include "tests/support/start_program_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

std::vector<char*> Pointers(const std::vector<std::string>& Words) {
  std::vector<char*> Vector;
  for (const std::string& Word : Words) Vector.push_back(const_cast<char*>(Word.c_str()));
  Vector.push_back(nullptr);
  return Vector;
}

// What the child does with its standard streams before the program runs.
class TActions {
 public:
  TActions() { posix_spawn_file_actions_init(&Actions); }
  ~TActions() { posix_spawn_file_actions_destroy(&Actions); }
  TActions(const TActions&) = delete;
  TActions& operator=(const TActions&) = delete;

  void Put(const TStream& Stream, int Fd) {
    const int Writing = Fd == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    if (const int* Own = std::get_if<int>(&Stream)) {
      posix_spawn_file_actions_adddup2(&Actions, *Own, Fd);
    } else if (const auto* File = std::get_if<std::filesystem::path>(&Stream)) {
      posix_spawn_file_actions_addopen(&Actions, Fd, File->c_str(), Writing, 0600);
    } else if (std::holds_alternative<TNowhere>(Stream)) {
      posix_spawn_file_actions_addopen(&Actions, Fd, "/dev/null", Writing & ~O_CREAT, 0);
    }
  }
  const posix_spawn_file_actions_t* Get() const { return &Actions; }

 private:
  posix_spawn_file_actions_t Actions;
};

}  // namespace

pid_t StartProgram(const TProgramStart& Start) {
  if (Start.Arguments.empty()) throw std::logic_error("StartProgram: no program");
  TActions Actions;
  Actions.Put(Start.Input, STDIN_FILENO);
  Actions.Put(Start.Output, STDOUT_FILENO);
  Actions.Put(Start.Errors, STDERR_FILENO);
  const std::vector<char*> Argv = Pointers(Start.Arguments);
  std::vector<char*> Envp;
  if (Start.Environment) Envp = Pointers(*Start.Environment);
  pid_t Pid = -1;
  const int Failed = ::posix_spawnp(&Pid, Argv[0], Actions.Get(), nullptr, Argv.data(),
                                    Start.Environment ? Envp.data() : environ);
  if (Failed != 0) {
    throw std::runtime_error("Cannot start " + Start.Arguments[0] + ": " + std::strerror(Failed));
  }
  return Pid;
}

std::vector<std::string> EnvironmentWith(std::vector<std::string> Variables) {
  const auto NameOf = [](const std::string& Variable) {
    return Variable.substr(0, Variable.find('='));
  };
  const std::size_t Given = Variables.size();
  for (char** Entry = environ; *Entry; ++Entry) {
    const std::string Variable(*Entry);
    bool Replaced = false;
    for (std::size_t i = 0; i < Given && !Replaced; ++i) {
      Replaced = NameOf(Variables[i]) == NameOf(Variable);
    }
    if (!Replaced) Variables.push_back(Variable);
  }
  return Variables;
}
