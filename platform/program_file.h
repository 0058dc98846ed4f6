// The running program's own file, as each system's file layer finds it, and the letter rules
// its name is put in lower case by.
#pragma once

#include <string>
#include <string_view>

// The full path of the running program's file; empty where the system cannot say.
std::string ProgramFilePath();

// Text (UTF-8) with every letter in lower case by the system's Unicode letter rules, one
// character for one; bytes that are not UTF-8 stay as they are.
std::string AnsiLowerCase(std::string_view Text);
