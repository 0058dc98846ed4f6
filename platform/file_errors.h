// Message texts of file errors, shared by every system's file layer.
#pragma once

#include <string>
#include <string_view>

// "<Action> "<path>". <description>", with every trailing character of code 32 or below and
// every trailing full stop cut from the system's description, so the error box can add its own.
std::string FileErrorMessage(std::string_view Action, std::string_view FullPath,
                             std::string_view SystemDescription);

// The actions a file error names.
inline constexpr std::string_view OpenAction = "Cannot open file";
inline constexpr std::string_view ReadAction = "Cannot read file";
inline constexpr std::string_view WriteAction = "Cannot write file";

// What the user is told when another program holds the file, where the system has no words of
// its own for it (POSIX has no error code that means "in use"); Windows says it in its own words.
inline constexpr std::string_view FileInUseDescription =
    "The process cannot access the file because it is being used by another process";

// What another program did to a file while a stream had it open.
enum class TFileChange { Opened, Changed, Replaced, Deleted };

// "The file "<path>" was <changed> by another program during the repair. Nothing was written
// to it", in the words for What.
std::string FileChangedMessage(TFileChange What, std::string_view FullPath);
