// What a Linux program does to a save that KorlFix.exe under Wine holds while its question
// waits: share mode 0 binds Windows programs only, so this test, a Linux program, writes the
// file in place, the way a game under Proton, a sync tool or a second Linux tool would, then the
// player answers Yes. Where it wrote the file (a room code, with or without the last write time
// put back; any other byte; the same bytes again) or set its last write time, KorlFix.exe must
// see it, write nothing, and say so. Where it moved only the file's other times or names, or
// wrote a byte no repair reads and put the last write time back, the room codes are as read and
// the player is moved.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/signal_ignored.h"
#include "tests/platform/posix/wine/wine_program.h"
#include "tests/support/file_size_limited.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"
#include "tests/support/start_program_posix.h"

namespace {

// Runs a command line in the shell to its end: its exit status, or -1.
int ShellStatus(const std::string& Command) {
  const pid_t Shell = StartProgram({.Arguments = {"/bin/sh", "-c", Command}});
  int Status = 0;
  if (::waitpid(Shell, &Status, 0) != Shell || !WIFEXITED(Status)) return -1;
  return WEXITSTATUS(Status);
}

using TBytes = std::vector<unsigned char>;

// How the Linux program puts Bytes into the file at Path.
enum class TSaving { InPlace, InPlacePuttingBackTheTime, Truncating, OnlyTheTimeSet };

struct TRewrite {
  const char* Name;
  TBytes (*Rewritten)(TBytes Before);  // what the Linux program leaves in the file
  TSaving How;
};

void PrintTo(const TRewrite& Case, std::ostream* Out) { *Out << Case.Name; }

// A save written anew in its place: the player has moved on, to the Surveillance Room.
TBytes MovedOn(TBytes) { return SurveillanceRoomSave().Bytes(); }
// The game saving where the player stands: the room codes as they were, the rest moved on.
TBytes SavedWhereItStands(TBytes Before) {
  Before[0] ^= 0xFF;
  return Before;
}
TBytes Unchanged(TBytes Before) { return Before; }

const TRewrite Rewrites[] = {
    {"ANewSaveInPlace", MovedOn, TSaving::InPlace},
    {"ANewSaveInPlaceWithTheLastWriteTimePutBack", MovedOn, TSaving::InPlacePuttingBackTheTime},
    {"TheGameSavingInPlace", SavedWhereItStands, TSaving::InPlace},
    {"TheGameSavingAnewAfterTruncating", SavedWhereItStands, TSaving::Truncating},
    {"TheSameBytesSavedAgain", Unchanged, TSaving::Truncating},
    {"ItsLastWriteTimeSet", Unchanged, TSaving::OnlyTheTimeSet},
};

// What leaves the room codes as they were read: a Linux command, run in the save's folder.
struct TLeftAsRead {
  const char* Name;
  const char* Command;
  TBytes (*Left)(TBytes Before);  // what it leaves in the file
};

void PrintTo(const TLeftAsRead& Case, std::ostream* Out) { *Out << Case.Name; }

const TLeftAsRead LeftAsRead[] = {
    // Nothing can tell this write from a chmod: the room codes read again are all that sees it.
    {"AByteNoRepairReadsWithTheLastWriteTimePutBack",
     "touch -r slot0.sav was.time && printf x | dd of=slot0.sav bs=1 conv=notrunc "
     "status=none && touch -m -r was.time slot0.sav && rm was.time",
     [](TBytes Before) {
       Before[0] = 'x';
       return Before;
     }},
    // What moves the change time alone.
    {"ItsAccessTimeSet", "touch -a slot0.sav", Unchanged},
    {"ItsModeSet", "chmod 600 slot0.sav", Unchanged},
    {"AHardLinkCopyOfTheFolder", "mkdir snapshot && cp -al slot0.sav snapshot/", Unchanged},
    {"ATarBackupPuttingBackTheAccessTime",
     "tar --atime-preserve=replace -cf snapshot.tar slot0.sav", Unchanged},
};

// Puts Bytes into the file as How says.
void Save(const std::string& Path, const TBytes& Bytes, TSaving How) {
  if (How == TSaving::OnlyTheTimeSet) {
    const struct timespec Now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};  // touch -m
    EXPECT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Now, 0), 0);
    return;
  }
  struct stat Before;
  ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
  const int Fd =
      ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | (How == TSaving::Truncating ? O_TRUNC : 0));
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(::pwrite(Fd, Bytes.data(), Bytes.size(), 0), static_cast<ssize_t>(Bytes.size()));
  if (How == TSaving::InPlacePuttingBackTheTime) {
    const struct timespec Times[] = {Before.st_atim, Before.st_mtim};
    EXPECT_EQ(::futimens(Fd, Times), 0);
  }
  ::close(Fd);
}

class RewrittenUnderWineTest : public RepairTest {
 protected:
  // KorlFix.exe asks its question on slot0.sav; Meanwhile acts before the answer, Yes.
  // Returns what the box after the answer showed, "<caption>|<text>".
  template <class TMeanwhile>
  std::string AnswerYesAfter(TMeanwhile Meanwhile) {
    TWineProgram Driver(KORLFIX_WINE_DRIVER,
                        {WindowsPathOf(Folder.Path().string()), "0", "Central Hall Swap"});
    EXPECT_EQ(Driver.ReadLine(), "asked Save game is in Central Hall, place in Surveillance Room?");
    Meanwhile();
    Driver.WriteLine("yes");
    const std::string Shown = Driver.ReadLine();
    const std::string Prefix = "shown ";
    return Shown.starts_with(Prefix) ? Shown.substr(Prefix.size()) : "(" + Shown + ")";
  }
};

TEST_F(RewrittenUnderWineTest, LeftAloneTheAnswerMovesThePlayer) {
  Write("slot0.sav", CentralHallSave());
  EXPECT_EQ(AnswerYesAfter([] {}), "Korlfix|Player moved");
  EXPECT_EQ(Bytes("slot0.sav"), SurveillanceRoomSave().Bytes());
}

class RewrittenWhileAskingTest : public RewrittenUnderWineTest,
                                 public testing::WithParamInterface<TRewrite> {};

TEST_P(RewrittenWhileAskingTest, NothingIsWrittenAndTheBoxSaysTheSaveWasChanged) {
  const TBytes Rewritten = GetParam().Rewritten(Write("slot0.sav", CentralHallSave()));
  const std::string Path = Folder.FullPath("slot0.sav");
  // Saved an hour ago, as any save is, so that a write now shows in its last write time.
  const struct timespec HourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), HourAgo, 0), 0);
  EXPECT_EQ(AnswerYesAfter([&] { Save(Path, Rewritten, GetParam().How); }),
            "Korlfix|The file \"" + WindowsPathOf(Path) +
                "\" was changed by another program during the repair. Nothing was written to "
                "it.");
  EXPECT_EQ(Bytes("slot0.sav"), Rewritten);
}

INSTANTIATE_TEST_SUITE_P(ByALinuxProgram, RewrittenWhileAskingTest, testing::ValuesIn(Rewrites),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class LeftAsReadWhileAskingTest : public RewrittenUnderWineTest,
                                  public testing::WithParamInterface<TLeftAsRead> {};

TEST_P(LeftAsReadWhileAskingTest, TheAnswerMovesThePlayerOverWhatTheLinuxProgramLeft) {
  const TBytes Left = GetParam().Left(Write("slot0.sav", CentralHallSave()));
  const std::string Command = "cd '" + Folder.Path().string() + "' && " + GetParam().Command;
  EXPECT_EQ(AnswerYesAfter([&] { EXPECT_EQ(ShellStatus(Command), 0); }), "Korlfix|Player moved");
  EXPECT_EQ(Bytes("slot0.sav"), InTheSurveillanceRoom(Left));
}

INSTANTIATE_TEST_SUITE_P(ByALinuxProgram, LeftAsReadWhileAskingTest, testing::ValuesIn(LeftAsRead),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Under ulimit -f 8 the swap's second write, at 11084, meets the limit. Nothing in Win32 can keep
// the limit's signal from ending the Wine process, as it does by default; started with the signal
// ignored, Wine's WriteFile fails, and KorlFix.exe puts the first room code back and says so (in
// the words Wine has for the error it makes of EFBIG). Across the limit, Wine's write is cut short
// and its rest refused, and the two bytes it stored are put back too.
class FileSizeLimitUnderWineTest : public RewrittenUnderWineTest,
                                   public testing::WithParamInterface<rlim_t> {};

TEST_P(FileSizeLimitUnderWineTest, TheSwapIsUndoneAndTheBoxSaysSo) {
  const TBytes Before = Write("slot0.sav", CentralHallSave());
  const TSignalIgnored Ignored{SIGXFSZ};  // as after trap '' XFSZ
  const TFileSizeLimited Limited(GetParam());
  EXPECT_EQ(AnswerYesAfter([] {}), "Korlfix|Cannot write file \"" +
                                       WindowsPathOf(Folder.FullPath("slot0.sav")) +
                                       "\". General failure. The save game was left unchanged.");
  EXPECT_EQ(Bytes("slot0.sav"), Before);
}

INSTANTIATE_TEST_SUITE_P(SecondRoomCode, FileSizeLimitUnderWineTest, testing::Values(8192, 11086),
                         [](const auto& Info) {
                           return std::string(Info.param == 8192 ? "PastIt" : "AcrossIt");
                         });

}  // namespace
