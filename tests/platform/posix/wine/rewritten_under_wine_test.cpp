// What a Linux program does to a save that KorlFix.exe under Wine holds while its question
// waits: share mode 0 binds Windows programs only, so this test, a Linux program, writes the
// file in place, the way a sync tool or a second Linux tool would, then the player answers
// Yes. Where it wrote a room code, KorlFix.exe must see it, with or without the last write time
// put back, write nothing, and say so. Where it moved only the file's times or names, or wrote a
// byte no repair reads, the room codes are as read and the player is moved.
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

struct TRewrite {
  const char* Name;
  TBytes (*Rewritten)(TBytes Before);  // what the Linux program leaves in the file
  bool PutsBackTheTime;                // its last write time as it was before
};

void PrintTo(const TRewrite& Case, std::ostream* Out) { *Out << Case.Name; }

// A save written anew in its place: the player has moved on, to the Surveillance Room.
TBytes MovedOn(TBytes) { return SurveillanceRoomSave().Bytes(); }
const TRewrite Rewrites[] = {
    {"ANewSaveInPlace", MovedOn, false},
    {"ANewSaveInPlaceWithTheLastWriteTimePutBack", MovedOn, true},
};

// What leaves the room codes as they were read: a Linux command, run in the save's folder.
struct TLeftAsRead {
  const char* Name;
  const char* Command;
  TBytes (*Left)(TBytes Before);  // what it leaves in the file
};

void PrintTo(const TLeftAsRead& Case, std::ostream* Out) { *Out << Case.Name; }

TBytes Unchanged(TBytes Before) { return Before; }

const TLeftAsRead LeftAsRead[] = {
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

// Writes Bytes over the file in place, as long as it was, and puts its last write time back
// where asked.
void RewriteInPlace(const std::string& Path, const TBytes& Bytes, bool PutBackTheTime) {
  struct stat Before;
  ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(::pwrite(Fd, Bytes.data(), Bytes.size(), 0), static_cast<ssize_t>(Bytes.size()));
  if (PutBackTheTime) {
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
  EXPECT_EQ(AnswerYesAfter([&] { RewriteInPlace(Path, Rewritten, GetParam().PutsBackTheTime); }),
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
