// A Windows program started under Wine, in the tests' Wine session, with its standard input
// and output as pipes to this process: it is told and tells one line at a time. Ended (waited
// for) with the object.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TWineProgram {
 public:
  TWineProgram(const std::string& Program, const std::vector<std::string>& Arguments);
  ~TWineProgram();
  TWineProgram(const TWineProgram&) = delete;
  TWineProgram& operator=(const TWineProgram&) = delete;

  // The next line it wrote, without its end; empty once it has closed its output.
  std::string ReadLine();
  void WriteLine(const std::string& Line);

 private:
  pid_t Process = -1;
  int Input = -1;   // its standard input
  int Output = -1;  // its standard output
};

// Starts `wine Line...` in the tests' prefix, quietly, with StdIn and StdOut as its standard
// input and output and its errors thrown away; returns its process id.
pid_t StartUnderWine(const std::vector<std::string>& Line, int StdIn, int StdOut);

// The Windows name of a Linux path, as Wine's drive Z: shows it.
std::string WindowsPathOf(const std::string& Path);
