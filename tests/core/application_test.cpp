#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/file_errors.h"

namespace {

TEST(TitleFromProgramFile, NameWithoutFolderCutAtTheFirstDotRestLowerCase) {
  const std::pair<const char*, const char*> Cases[] = {
      {"/usr/bin/korlfix", "korlfix"},
      {"C:\\Games\\KORL\\KorlFix.exe", "Korlfix"},
      {"KORLFIX.EXE", "Korlfix"},
      {"ZAZA.EXE", "Zaza"},  // both ends of the upper-case range
      {"/opt/my.tools/Korl.Fix.exe", "Korl"},
      {"./a.out", "a"},
      {"", ""},
  };
  for (const auto& [Path, Title] : Cases) EXPECT_EQ(TitleFromProgramFile(Path), Title) << Path;
}

TEST(ErrorBoxText, AddsAFullStopWhenTheLastCharacterSortsAfterIt) {
  const std::pair<const char*, const char*> Cases[] = {
      {"Disk full", "Disk full."},
      {"Error 5", "Error 5."},
      {"Done.", "Done."},
      {"Really?", "Really?."},
      {"Why!", "Why!"},
      {"(x)", "(x)"},
      // A system's text in its own language may end in a letter beyond ASCII (UTF-8 here).
      {"Fichier occup\xc3\xa9", "Fichier occup\xc3\xa9."},
      {"", ""},
  };
  for (const auto& [Message, Text] : Cases) EXPECT_EQ(ErrorBoxText(Message), Text) << Message;
}

TEST(FileErrorMessage, TrimsTheSystemsTrailingBlanksAndFullStops) {
  EXPECT_EQ(FileErrorMessage("Cannot open file", "/s/slot0.sav", "Access is denied.\r\n"),
            "Cannot open file \"/s/slot0.sav\". Access is denied");
  EXPECT_EQ(FileErrorMessage("Cannot open file", "/s/slot0.sav", "No such file. . \t"),
            "Cannot open file \"/s/slot0.sav\". No such file");
}

}  // namespace
