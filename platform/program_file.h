// The running program's own file, as each system's file layer finds it.
#pragma once

#include <string>

// The full path of the running program's file; empty where the system cannot say.
std::string ProgramFilePath();
