// The Windows file layer on its own: the existence test, reads and writes at offsets, what is
// not a file on a disk, names beyond ASCII, and the program's own path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/program_file.h"
#include "platform/win32/windows_api.h"
#include "slots/save_repairs.h"
#include "tests/platform/win32/system_text.h"
#include "tests/support/error_message.h"
#include "tests/support/held_open.h"
#include "tests/support/repair_fixture.h"
#include "tests/support/working_folder.h"

namespace {

using Bytes_ = std::vector<unsigned char>;

void WriteBytes(const std::filesystem::path& Path, const Bytes_& Bytes) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()),
             static_cast<std::streamsize>(Bytes.size()));
}

std::string Utf8(const std::filesystem::path& Path) {
  const std::u8string Text = Path.u8string();
  return {Text.begin(), Text.end()};
}

TEST(FileExists, AnEntryThatIsNoDirectoryWhateverItsAttributes) {
  TWorkingFolder Folder;
  WriteBytes("plain.sav", {1});
  for (const DWORD Attributes :
       {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
    const std::wstring Name = L"attributes" + std::to_wstring(Attributes) + L".sav";
    WriteBytes(Name, {1});
    ASSERT_TRUE(SetFileAttributesW(Name.c_str(), Attributes));
  }
  std::filesystem::create_directory("folder.sav");
  const std::pair<const char*, bool> Cases[] = {
      {"plain.sav", true},
      {"attributes1.sav", true},
      {"attributes2.sav", true},
      {"attributes4.sav", true},
      {"folder.sav", false},
      {"missing.sav", false},
      {"folder.sav\\plain.sav", false},
      {"", false},
  };
  for (const auto& [Name, Exists] : Cases) EXPECT_EQ(FileExists(Name), Exists) << Name;
  for (const char* Name : {"attributes1.sav", "attributes2.sav", "attributes4.sav"}) {
    SetFileAttributesW(std::filesystem::path(Name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(TFileStream, ReadsAndWritesAtTheGivenOffsets) {
  TWorkingFolder Folder;
  WriteBytes("slot0.sav", {10, 11, 12, 13, 14, 15});
  {
    TFileStream Stream("slot0.sav");
    EXPECT_EQ(Stream.Size(), 6);

    struct ReadCase {
      std::int64_t Position;
      int Count;
      Bytes_ Expected;
    };
    for (const ReadCase& Case : {ReadCase{0, 2, {10, 11}}, ReadCase{4, 2, {14, 15}},
                                 ReadCase{5, 4, {15}}, ReadCase{6, 1, {}}, ReadCase{100, 4, {}}}) {
      Bytes_ Buffer(static_cast<std::size_t>(Case.Count), 0xEE);
      Stream.Position = Case.Position;
      const int Got = Stream.Read(Buffer.data(), Case.Count);
      Buffer.resize(static_cast<std::size_t>(Got));
      EXPECT_EQ(Buffer, Case.Expected) << "at " << Case.Position;
      EXPECT_EQ(Stream.Position, Case.Position + Got);
    }

    const unsigned char Two[] = {0xA1, 0xA2};
    Stream.Position = 1;
    EXPECT_EQ(Stream.Write(Two, 2), 2);
    EXPECT_EQ(Stream.Position, 3);
    Stream.Position = 8;  // past the end: the file grows, the gap reads as zeros
    EXPECT_EQ(Stream.Write(Two, 2), 2);
    Stream.Flush();
    EXPECT_EQ(Stream.Size(), 10);
  }  // closed: only now may anyone else read the file
  EXPECT_EQ(ReadWholeFile("slot0.sav"), (Bytes_{10, 0xA1, 0xA2, 13, 14, 15, 0, 0, 0xA1, 0xA2}));
}

// Any other refusal is told in the system's own words, trimmed for the error box.
TEST(TFileStream, NamesTheFullPathAndTheSystemsReasonInItsErrors) {
  TWorkingFolder Folder;
  std::filesystem::create_directory("slot1.sav");
  const std::pair<const char*, DWORD> Cases[] = {
      {"slot3.sav", ERROR_FILE_NOT_FOUND},
      {"slot1.sav", ERROR_ACCESS_DENIED},  // a folder
      {"gone\\slot0.sav", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& [Name, Code] : Cases) {
    try {
      TFileStream Stream(Name);
      ADD_FAILURE() << "opened " << Name;
    } catch (const EFOpenError& Error) {
      EXPECT_EQ(Error.Message,
                "Cannot open file \"" + Folder.FullPath(Name) + "\". " + TrimmedSystemText(Code));
    }
  }
}

TEST(TFileStream, ADeviceIsNoFileToEdit) {
  TWorkingFolder Folder;
  TFileStream Device("NUL");
  EXPECT_EQ(Device.Size(), 0);
  char Buffer[4];
  EXPECT_EQ(Device.Read(Buffer, 4), 0);
  const char Byte = 1;
  EXPECT_THROW(Device.Write(&Byte, 1), EWriteError);
}

using UnicodeFolderTest = RepairTest;

// The program is UTF-8 inside and wide at the system's calls: a save folder named in any
// script works, and the error names it correctly.
TEST_F(UnicodeFolderTest, RepairsAndReportsInAFolderNamedBeyondAscii) {
  const std::filesystem::path Saves = Folder.Path() / std::filesystem::path(u8"Spielstände ✓ 存档");
  std::filesystem::create_directory(Saves);
  std::filesystem::current_path(Saves);
  CentralHallSave().WriteTo(Saves / "slot0.sav");

  DoubleHFix("slot0.sav");  // in the Central Hall: refused, with a message
  ASSERT_EQ(Boxes->Boxes.size(), 1u);

  {
    THeldOpen Game(Utf8(Saves / "slot0.sav"), THold::Locked);
    EXPECT_EQ(ErrorMessageOf<EFOpenError>([&] { CentralHallFix("slot0.sav"); }),
              "Cannot open file \"" + Utf8(Saves / "slot0.sav") + "\". " +
                  TrimmedSystemText(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(ReadWholeFile(Saves / "slot0.sav"), CentralHallSave().Bytes());
}

TEST(ProgramFilePath, IsTheFullPathOfThisProgramAndGivesTheTitle) {
  const std::string Path = ProgramFilePath();
  EXPECT_TRUE(std::filesystem::path(Path).is_absolute()) << Path;
  EXPECT_TRUE(std::filesystem::exists(Path)) << Path;
  EXPECT_EQ(std::filesystem::path(Path).filename(), "korl_windows_tests.exe");
  EXPECT_EQ(Application.Title, "korl_windows_tests");
}

}  // namespace
