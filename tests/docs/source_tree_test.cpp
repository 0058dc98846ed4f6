// What the source tree says of itself, checked: each repair of the table where the docs and the
// tests list the repairs, the number of repairs wherever a text counts them, every file that
// docs/architecture.md names, and its rooms, which every include must point down; the release
// files' names where the pages give them. A fourth repair fails here until every place that
// lists the repairs has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "slots/save_repairs.h"
#include "window/Unit1_form.h"

namespace {

const std::filesystem::path Source = KORLFIX_SOURCE_DIR;

// Words with every run of white space made one space, so that a name broken across lines is
// still found.
std::string Flat(std::string_view Words) {
  std::string Flat;
  for (const char C : Words) {
    const bool Space = std::isspace(static_cast<unsigned char>(C));
    if (!Space)
      Flat += C;
    else if (!Flat.empty() && Flat.back() != ' ')
      Flat += ' ';
  }
  return Flat;
}

// The file's text, flat.
std::string FlatText(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Flat(Text.str());
}

std::vector<std::filesystem::path> SourceFiles() {
  std::vector<std::filesystem::path> Files;
  for (auto Entry = std::filesystem::recursive_directory_iterator(Source);
       Entry != std::filesystem::recursive_directory_iterator(); ++Entry) {
    const std::string Relative = Entry->path().lexically_relative(Source).generic_string();
    const std::string Name = Entry->path().filename().string();
    // Built (a build tree, or debhelper's in debian/), hidden, or not ours to keep current: the
    // history of releases.
    const bool Skipped =
        Entry->is_directory() && (Name.starts_with('.') || Relative == "build" ||
                                  std::filesystem::exists(Entry->path() / "CMakeCache.txt") ||
                                  (Relative.starts_with("debian/") && Relative != "debian/source"));
    if (Skipped || Relative == "debian/changelog") {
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

// How a file names each repair: by its button's caption or by its function.
enum TNaming { ByCaption, ByFunction };

struct TListing {
  const char* File;
  TNaming Naming;
};

// The places outside the program, written by hand, that have a line, a row or a case for each
// repair, each named on docs/architecture.md ("What a new repair touches"). The players' texts
// made at build time take their lists from the table of repairs; the other tests read the
// repairs from that table, its cases and the window's description.
const TListing Listings[] = {
    {"README.md", ByCaption},
    {"docs/README.linux.txt.in", ByCaption},
    {"tests/window/form1_description_test.cpp", ByCaption},
    {"tests/support/repair_cases.h", ByFunction},
};

TEST(SourceTree, EveryPlaceThatListsTheRepairsHasEachOfThem) {
  ASSERT_TRUE(std::filesystem::is_directory(Source / "slots")) << Source;
  std::vector<std::string> Captions, Functions;
  for (const TControlDescription* Button : Buttons()) Captions.emplace_back(Button->Caption);
  for (const TRepair& Repair : Repairs) Functions.emplace_back(Repair.Name);

  const std::string Page = FlatText(Source / "docs/architecture.md");
  for (const TListing& Listing : Listings) {
    EXPECT_NE(Page.find("`" + std::string(Listing.File) + "`"), std::string::npos)
        << "docs/architecture.md does not name " << Listing.File;
    const std::string Text = FlatText(Source / Listing.File);
    ASSERT_FALSE(Text.empty()) << Listing.File;
    const auto& Names = Listing.Naming == ByCaption ? Captions : Functions;
    for (const std::string& Name : Names) {
      EXPECT_NE(Text.find(Name), std::string::npos) << Listing.File << " has no " << Name;
    }
  }
}

// A text's list of the buttons, each item as it writes it: Button, and what it does in the
// words the table of repairs has for that text.
struct TButtonList {
  std::filesystem::path File;
  std::string_view Change;  // what to change where the list and the table disagree
  std::function<std::string(const TRepair&)> Item;
};

std::string ReadmeItem(const TRepair& Repair) {
  return "**" + std::string(Repair.Button) + "** " + std::string(Repair.Does);
}

// The players' texts say of each repair what its row of Repairs (slots/save_repairs.h) says,
// word for word: README.md and docs/README.linux.txt.in, written by hand, and the texts that
// cmake/player_texts.cmake makes of the table at build time (which holds that script to it).
TEST(SourceTree, EveryPlayersTextSaysWhatEachButtonDoesAsTheTableOfRepairs) {
  std::vector<TButtonList> Lists = {
      {Source / "README.md", "README.md's \"What each button does\"", ReadmeItem},
      {Source / "docs/README.linux.txt.in", "docs/README.linux.txt.in's list of the buttons",
       [](const TRepair& Repair) {
         return std::string(Repair.Button) + " " + std::string(Repair.Does);
       }},
  };
#ifdef KORLFIX_BUILT_TEXTS_DIR  // a build with a window makes them; the core's alone does not
  const std::filesystem::path Built = KORLFIX_BUILT_TEXTS_DIR;
  Lists.push_back({Built / "docs/README.players.md", "cmake/player_texts.cmake", ReadmeItem});
  Lists.push_back({Built / "docs/korlfix.1", "cmake/player_texts.cmake", [](const TRepair& Repair) {
                     return ".TP .B " + std::string(Repair.Button) + " " +
                            std::string(Repair.Manual);
                   }});
  Lists.push_back({Built / "desktop/io.github.korlfix.korlfix.metainfo.xml",
                   "cmake/player_texts.cmake", [](const TRepair& Repair) {
                     return "<li>" + std::string(Repair.Button) + " " + std::string(Repair.Brief) +
                            "</li>";
                   }});
#endif
  for (const TButtonList& List : Lists) {
    const std::string Text = FlatText(List.File);
    ASSERT_FALSE(Text.empty()) << List.File;
    std::size_t After = 0;  // in the table's order
    for (const TRepair& Repair : Repairs) {
      const std::size_t At = Text.find(Flat(List.Item(Repair)), After);
      EXPECT_NE(At, std::string::npos)
          << List.File.generic_string() << " does not say what " << Repair.Button
          << " does as its row in slots/save_repairs.h has it, in the table's order: change "
          << List.Change << " to say \"" << Flat(List.Item(Repair)) << "\"";
      if (At != std::string::npos) After = At;
    }
  }
}

// The README's picture is the end-to-end test's (tests/platform/qt/end_to_end_test.cpp), which
// that test takes in the package's step alone: held here to the window as designed, so that a
// button added below the others fails the default step until the picture is taken again. The
// frame Openbox draws around the window there is a border of one pixel and a title bar of 20.
TEST(SourceTree, TheReadmesPictureIsAsLargeAsTheWindowAsDesigned) {
  std::ifstream In(Source / "docs/korlfix-window.png", std::ios::binary);
  unsigned char Head[24] = {};
  ASSERT_TRUE(In.read(reinterpret_cast<char*>(Head), sizeof Head)) << "docs/korlfix-window.png";
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(Head + 12), 4), "IHDR");
  const auto BigEndian = [&](int At) {
    return Head[At] << 24 | Head[At + 1] << 16 | Head[At + 2] << 8 | Head[At + 3];
  };
  EXPECT_EQ(
      std::vector<int>({BigEndian(16), BigEndian(20)}),
      std::vector<int>({Form1Description.ClientWidth + 2, Form1Description.ClientHeight + 21}))
      << "docs/korlfix-window.png is not the window of window/Unit1_form.cpp: take it again with "
         "cmake --build --preset default && tools/with-display.sh ctest --preset default -R "
         "qt_end_to_end, and copy build/default/tests/platform/qt/korlfix-window.png over it";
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

// The pages for developers: each name in backticks that is a path of the tree must be one.
const char* const DevelopersPages[] = {"docs/architecture.md", "docs/building.md",
                                       "docs/testing.md", "docs/releasing.md", "docs/benchmark.md"};

// A name in backticks that is a path of the tree: a folder or file, possibly with a * for the
// rest of its name, written from the top or from its own room (`posix/file_watch.h`). The other
// pages also name what the packages hold (`README.txt`, a MIME type), so there only a name that
// starts with a folder of the tree is taken for one of its paths.
TEST(SourceTree, EveryFileTheDevelopersPagesNameExists) {
  std::vector<std::string> Files;
  for (const std::filesystem::path& File : SourceFiles()) Files.push_back(File.generic_string());
  const std::regex Quoted("`([^`]*)`");
  const std::regex PathLike(R"([A-Za-z0-9_.*-]+(/[A-Za-z0-9_.*-]*)*)");
  const std::regex Named(R"(.*/.*|.*\.(h|cpp|md|in|py|sh|txt|cmake|xml|json)|.*\.\*)");
  for (const char* PageName : DevelopersPages) {
    const std::string Page = FlatText(Source / PageName);
    ASSERT_FALSE(Page.empty()) << PageName;
    int Checked = 0;
    for (auto Match = std::sregex_iterator(Page.begin(), Page.end(), Quoted);
         Match != std::sregex_iterator(); ++Match) {
      const std::string Name = (*Match)[1];
      if (!std::regex_match(Name, PathLike) || !std::regex_match(Name, Named)) continue;
      if (Name.starts_with("build/")) continue;  // made by the build
      const bool ArchitecturePage = std::string(PageName) == "docs/architecture.md";
      const std::size_t Slash = Name.find('/');
      if (!ArchitecturePage && (Slash == std::string::npos ||
                                !std::filesystem::is_directory(Source / Name.substr(0, Slash))))
        continue;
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
      EXPECT_TRUE(Found) << PageName << " names `" << Name << "`, which the tree has not";
      ++Checked;
    }
    if (std::string(PageName) == "docs/architecture.md") {
      EXPECT_GT(Checked, 50);
    }
  }
}

// The release files' names as cmake/release-names.txt has them (NAME='PATTERN' lines), each a
// pattern whose * stands for the version.
std::vector<std::string> ReleaseNames() {
  std::ifstream In(Source / "cmake/release-names.txt");
  const std::regex Line("[a-z_]+='([^']*)'");
  std::vector<std::string> Names;
  for (std::string Text; std::getline(In, Text);) {
    std::smatch Match;
    if (std::regex_match(Text, Match, Line)) Names.push_back(Match[1]);
  }
  return Names;
}

// The README and the developers' pages, written by hand, name each release file as
// cmake/release-names.txt does, with <version> or * for the version, and a tarball's folder as
// the tarball without its .tar.* ending; docs/releasing.md names every one of them. So a name
// changed there fails here until the pages say it too.
TEST(SourceTree, TheReadmeAndThePagesNameTheReleaseFilesAsTheListOfNamesDoes) {
  const std::vector<std::string> Patterns = ReleaseNames();
  ASSERT_FALSE(Patterns.empty()) << "cmake/release-names.txt names no release file";
  const auto Versioned = [](std::string Name) {
    const std::size_t Star = Name.find('*');
    return Star == std::string::npos ? Name : Name.replace(Star, 1, "<version>");
  };
  std::vector<std::string> Known;  // each name and tarball folder, with * and with <version>
  std::string Listed;
  for (const std::string& Pattern : Patterns) {
    std::vector<std::string> Forms = {Pattern};
    if (const std::size_t Tar = Pattern.find(".tar."); Tar != std::string::npos)
      Forms.push_back(Pattern.substr(0, Tar));
    for (const std::string& Form : Forms) {
      Known.push_back(Form);
      Known.push_back(Versioned(Form));
    }
    Listed += (Listed.empty() ? "" : ", ") + Versioned(Pattern);
  }

  std::vector<std::string> Texts = {"README.md"};
  Texts.insert(Texts.end(), std::begin(DevelopersPages), std::end(DevelopersPages));
  // A name of the program's followed by the version or a * for it, and more after it (a file of
  // the tree with every ending, `korlfix_driver.*`, is none).
  const std::regex Mention(R"((korlfix|KorlFix)[A-Za-z0-9_.<>*+-]*)");
  for (const std::string& Text : Texts) {
    const std::string Words = FlatText(Source / Text);
    ASSERT_FALSE(Words.empty()) << Text;
    for (auto Match = std::sregex_iterator(Words.begin(), Words.end(), Mention);
         Match != std::sregex_iterator(); ++Match) {
      std::string Name = Match->str();
      while (Name.ends_with('.')) Name.pop_back();  // a sentence's end
      const std::size_t Star = Name.find('*');
      const bool Release = Name.find("<version>") != std::string::npos ||
                           (Star != std::string::npos && Star + 1 < Name.size());
      if (!Release) continue;
      const bool Named = std::find(Known.begin(), Known.end(), Name) != Known.end();
      EXPECT_TRUE(Named) << Text << " names the release file " << Name
                         << ", which cmake/release-names.txt does not: change " << Text
                         << " to name it as that file does (" << Listed << ")";
    }
  }
  const std::string Releasing = FlatText(Source / "docs/releasing.md");
  for (const std::string& Pattern : Patterns) {
    EXPECT_NE(Releasing.find("`" + Versioned(Pattern) + "`"), std::string::npos)
        << "docs/releasing.md does not name the release file `" << Versioned(Pattern)
        << "` of cmake/release-names.txt: add it to the page's list of the release files";
  }
}

// Every link of the README and of the pages in docs/ to a file of the tree leads to one, so that
// moving a page or a file cannot leave a reader at a dead link.
TEST(SourceTree, EveryLinkOfTheDocsLeadsToAFileOfTheTree) {
  std::vector<std::filesystem::path> Pages = {"README.md"};
  for (const auto& Entry : std::filesystem::directory_iterator(Source / "docs")) {
    if (Entry.path().extension() == ".md") Pages.push_back("docs" / Entry.path().filename());
  }
  const std::regex Link(R"(\]\(([^)#]+)(#[^)]*)?\))");
  for (const std::filesystem::path& Page : Pages) {
    const std::string Text = FlatText(Source / Page);
    for (auto Match = std::sregex_iterator(Text.begin(), Text.end(), Link);
         Match != std::sregex_iterator(); ++Match) {
      const std::string Target = (*Match)[1];
      if (Target.find("://") != std::string::npos) continue;  // a page on the web
      EXPECT_TRUE(std::filesystem::exists(Source / Page.parent_path() / Target))
          << Page.generic_string() << " links to " << Target << ", which the tree has not";
    }
  }
}

// A room of the architecture page's table, from the top down: the files and folders its first
// column names. A name without a folder is in the folder of the name before it
// (`platform/files.h`, `exceptions.h`).
struct TRoom {
  std::vector<std::string> Folders;  // "platform/qt/": everything in it
  std::vector<std::regex> Files;     // "platform/application.*"
};

std::vector<TRoom> RoomsOfThePage() {
  std::ifstream In(Source / "docs/architecture.md");
  std::vector<TRoom> Rooms;
  bool InTable = false;
  for (std::string Line; std::getline(In, Line);) {
    if (Line.starts_with("## ")) InTable = Line == "## The rooms, from the top down";
    if (!InTable || !Line.starts_with("| `")) continue;
    const std::string Cell = Line.substr(2, Line.find(" |", 2) - 2);
    TRoom Room;
    std::string Folder;
    const std::regex Quoted("`([^`]*)`");
    for (auto Match = std::sregex_iterator(Cell.begin(), Cell.end(), Quoted);
         Match != std::sregex_iterator(); ++Match) {
      std::string Name = (*Match)[1];
      if (Name.find('/') == std::string::npos) Name = Folder + Name;
      Folder = Name.substr(0, Name.rfind('/') + 1);
      if (Name.ends_with('/')) {
        Room.Folders.push_back(Name);
        continue;
      }
      std::string Pattern;
      for (const char C : Name)
        Pattern += C == '*' ? std::string("[^/]*") : C == '.' ? "\\." : std::string(1, C);
      Room.Files.emplace_back(Pattern);
    }
    Rooms.push_back(std::move(Room));
  }
  return Rooms;
}

// The room of File: the one that names it, else the one with the longest folder of it.
int RoomOf(const std::vector<TRoom>& Rooms, const std::string& File) {
  int Found = -1;
  std::size_t FolderLength = 0;
  for (std::size_t i = 0; i < Rooms.size(); ++i) {
    for (const std::regex& Named : Rooms[i].Files) {
      if (std::regex_match(File, Named)) return static_cast<int>(i);
    }
    for (const std::string& Folder : Rooms[i].Folders) {
      if (File.starts_with(Folder) && Folder.size() > FolderLength) {
        Found = static_cast<int>(i);
        FolderLength = Folder.size();
      }
    }
  }
  return Found;
}

// The program's own headers that File includes.
std::vector<std::string> IncludesOf(const std::string& File) {
  std::ifstream In(Source / File);
  std::vector<std::string> Included;
  const std::regex Include(R"re(\s*#\s*include\s*"([^"]+)".*)re");
  std::smatch Match;
  for (std::string Line; std::getline(In, Line);) {
    if (std::regex_match(Line, Match, Include)) Included.push_back(Match[1]);
  }
  return Included;
}

using TIncludeGraph = std::map<std::string, std::vector<std::string>>;

// Every circle of Graph, each as the names along it: a walk from each node that comes back to a
// node on its own path.
std::vector<std::string> CirclesOf(TIncludeGraph Graph) {
  std::vector<std::string> Circles;
  std::map<std::string, int> State;  // 1 on the path, 2 done
  std::vector<std::string> Path;
  const std::function<void(const std::string&)> Walk = [&](const std::string& Node) {
    State[Node] = 1;
    Path.push_back(Node);
    for (const std::string& Next : Graph[Node]) {
      if (State[Next] == 1) {
        std::string Circle;
        for (auto It = std::find(Path.begin(), Path.end(), Next); It != Path.end(); ++It)
          Circle += *It + " -> ";
        Circles.push_back(Circle + Next);
      } else if (State[Next] == 0) {
        Walk(Next);
      }
    }
    Path.pop_back();
    State[Node] = 2;
  };
  for (const auto& [Node, Next] : Graph) {
    if (State[Node] == 0) Walk(Node);
  }
  return Circles;
}

std::string FolderOf(const std::string& File) { return File.substr(0, File.rfind('/') + 1); }

TEST(SourceTree, EveryIncludePointsDownTheArchitecturePagesRoomsWithoutACircle) {
  const std::vector<TRoom> Rooms = RoomsOfThePage();
  ASSERT_GT(Rooms.size(), 10u);
  TIncludeGraph Files, Folders;
  for (const std::filesystem::path& Path : SourceFiles()) {
    const std::string File = Path.generic_string();
    if (!File.ends_with(".cpp") && !File.ends_with(".h")) continue;
    const int Room = RoomOf(Rooms, File);
    EXPECT_GE(Room, 0) << File << " is in no room of docs/architecture.md";
    for (const std::string& Included : IncludesOf(File)) {
      EXPECT_TRUE(std::filesystem::is_regular_file(Source / Included)) << File << ": " << Included;
      EXPECT_GE(RoomOf(Rooms, Included), Room)
          << File << " includes " << Included << ", up the page";
      Files[File].push_back(Included);
      if (FolderOf(Included) != FolderOf(File))
        Folders[FolderOf(File)].push_back(FolderOf(Included));
    }
  }
  // No two files include each other, and no folder includes one that includes it back (one
  // room may hold several folders: tests/platform/qt/ and tests/platform/win32/).
  for (const std::string& Circle : CirclesOf(Files))
    ADD_FAILURE() << "a circle of includes: " << Circle;
  for (const std::string& Circle : CirclesOf(Folders)) {
    ADD_FAILURE() << "a circle of folders' includes: " << Circle;
  }
}

}  // namespace
