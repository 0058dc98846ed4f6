// What the source tree says about the repairs, checked against the table: each repair's button
// where the docs and the window's tests name the buttons, the number of repairs wherever a text
// counts them, and every file that docs/architecture.md names. A fourth repair fails here until
// every place that lists the repairs has it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "slots/save_repairs.h"
#include "window/Unit1_form.h"

namespace {

const std::filesystem::path Source = KORLFIX_SOURCE_DIR;

// The file's text with every run of white space made one space, so that a name broken across
// lines is still found.
std::string FlatText(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  std::string Flat;
  for (const char C : Text.str()) {
    const bool Space = std::isspace(static_cast<unsigned char>(C));
    if (!Space)
      Flat += C;
    else if (!Flat.empty() && Flat.back() != ' ')
      Flat += ' ';
  }
  return Flat;
}

std::vector<std::filesystem::path> SourceFiles() {
  std::vector<std::filesystem::path> Files;
  for (auto Entry = std::filesystem::recursive_directory_iterator(Source);
       Entry != std::filesystem::recursive_directory_iterator(); ++Entry) {
    const std::string Relative = Entry->path().lexically_relative(Source).generic_string();
    // Built, or not ours to keep current: the history of releases, the fuzzer's seeds.
    if (Relative == "build" || Relative == ".git" || Relative == "fuzz/corpus" ||
        Relative == "debian/changelog") {
      Entry.disable_recursion_pending();
      continue;
    }
    if (Entry->is_regular_file()) Files.push_back(Relative);
  }
  return Files;
}

std::vector<const TControlDescription*> Buttons() {
  std::vector<const TControlDescription*> Found;
  for (const TControlDescription& Control : Form1Description.Controls) {
    if (Control.Kind == ckButton) Found.push_back(&Control);
  }
  return Found;
}

// How a file names each repair: by its button's caption, its button's name, or its function.
enum TNaming { ByCaption, ByButton, ByFunction };

struct TListing {
  const char* File;
  TNaming Naming;
};

// The places that have a line, a row or a case for each repair (docs/architecture.md, "A
// fourth repair").
const TListing Listings[] = {
    {"README.md", ByCaption},
    {"docs/README.players.md", ByCaption},
    {"docs/README.windows.txt.in", ByCaption},
    {"docs/korlfix.1.in", ByCaption},
    {"desktop/io.github.korlfix.korlfix.metainfo.xml.in", ByCaption},
    {"tests/qt/window_look_test.cpp", ByCaption},
    {"tests/qt/accessibility_test.py", ByCaption},
    {"tests/windows/form_window_test.cpp", ByCaption},
    {"tests/windows/korlfix_e2e_test.cpp", ByCaption},
    {"tests/qt/window_repairs_test.cpp", ByButton},
    {"tests/qt/end_to_end_test.cpp", ByFunction},
    {"tests/core/repairs_test.cpp", ByFunction},
    {"tests/posix/fault_injection_test.cpp", ByFunction},
    {"fuzz/repair_fuzzer.cpp", ByFunction},
};

TEST(SourceTree, EveryPlaceThatListsTheRepairsHasEachOfThem) {
  ASSERT_TRUE(std::filesystem::is_directory(Source / "slots")) << Source;
  std::vector<std::string> Captions, ButtonNames, Functions;
  for (const TControlDescription* Button : Buttons()) {
    Captions.emplace_back(Button->Caption);
    ButtonNames.emplace_back(Button->Name);
  }
  for (const TRepair& Repair : Repairs) Functions.emplace_back(Repair.Name);

  for (const TListing& Listing : Listings) {
    const std::string Text = FlatText(Source / Listing.File);
    ASSERT_FALSE(Text.empty()) << Listing.File;
    const auto& Names = Listing.Naming == ByCaption  ? Captions
                        : Listing.Naming == ByButton ? ButtonNames
                                                     : Functions;
    for (const std::string& Name : Names) {
      EXPECT_NE(Text.find(Name), std::string::npos) << Listing.File << " has no " << Name;
    }
  }
}

// "One" to "twelve" repairs, wherever a text says how many there are.
TEST(SourceTree, EveryTextCountsAsManyRepairsAsTheTableHas) {
  const char* const Numbers[] = {"one",   "two",   "three", "four", "five",   "six",
                                 "seven", "eight", "nine",  "ten",  "eleven", "twelve"};
  const std::string Counted = Numbers[std::size(Repairs) - 1];
  const std::regex Count(
      R"(\b(one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve) (repairs|repair buttons)\b)",
      std::regex::icase);
  for (const std::filesystem::path& File : SourceFiles()) {
    const std::string Text = FlatText(Source / File);
    if (Text.find('\0') != std::string::npos) continue;  // an image
    for (auto Match = std::sregex_iterator(Text.begin(), Text.end(), Count);
         Match != std::sregex_iterator(); ++Match) {
      std::string Said = (*Match)[1];
      for (char& C : Said) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      EXPECT_EQ(Said, Counted) << File.generic_string() << ": \"" << Match->str() << "\"";
    }
  }
}

// A name in backticks that is a path of the tree: a folder or file, possibly with a * for the
// rest of its name, written from the top or from its own room (`posix/file_watch.h`).
TEST(SourceTree, EveryFileTheArchitecturePageNamesExists) {
  const std::string Page = FlatText(Source / "docs/architecture.md");
  std::vector<std::string> Files;
  for (const std::filesystem::path& File : SourceFiles()) Files.push_back(File.generic_string());
  const std::regex Quoted("`([^`]*)`");
  const std::regex PathLike(R"([A-Za-z0-9_.*-]+(/[A-Za-z0-9_.*-]*)*)");
  const std::regex Named(R"(.*/.*|.*\.(h|cpp|md|in|py|sh|txt|cmake|xml|json)|.*\.\*)");
  int Checked = 0;
  for (auto Match = std::sregex_iterator(Page.begin(), Page.end(), Quoted);
       Match != std::sregex_iterator(); ++Match) {
    const std::string Name = (*Match)[1];
    if (!std::regex_match(Name, PathLike) || !std::regex_match(Name, Named)) continue;
    if (Name.starts_with("build/")) continue;  // made by the build
    std::string Pattern;
    for (const char C : Name) {
      if (C == '*')
        Pattern += "[^/]*";
      else if (C == '.')
        Pattern += "\\.";
      else
        Pattern += C;
    }
    if (Name.ends_with('/')) Pattern += ".*";  // a folder: anything in it
    const std::regex Wanted("(.*/)?" + Pattern);
    const bool Found =
        (Name.find('*') == std::string::npos && std::filesystem::exists(Source / Name)) ||
        std::any_of(Files.begin(), Files.end(),
                    [&](const std::string& File) { return std::regex_match(File, Wanted); });
    EXPECT_TRUE(Found) << "docs/architecture.md names `" << Name << "`, which the tree has not";
    ++Checked;
  }
  EXPECT_GT(Checked, 50);
}

}  // namespace
