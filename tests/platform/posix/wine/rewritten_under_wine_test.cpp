// What a Linux program does to a save that KorlFix.exe under Wine holds while its question
// waits: share mode 0 binds Windows programs only, so this test, a Linux program, writes the
// file in place, the way a sync tool or a second Linux tool would, then the player answers
// Yes. KorlFix.exe must see it, with or without the last write time put back, write nothing,
// and say so.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/posix/wine/wine_program.h"
#include "tests/support/repair_fixture.h"

namespace {

using TBytes = std::vector<unsigned char>;

struct TRewrite {
  const char* Name;
  TBytes (*Rewritten)(TBytes Before);  // what the Linux program leaves in the file
  bool PutsBackTheTime;                // its last write time as it was before
};

void PrintTo(const TRewrite& Case, std::ostream* Out) { *Out << Case.Name; }

// A save written anew in its place: the player has moved on, to the Surveillance Room.
TBytes MovedOn(TBytes) { return SurveillanceRoomSave().Bytes(); }
// A byte that no repair reads.
TBytes FirstByte(TBytes Before) {
  Before[0] ^= 0xFF;
  return Before;
}

const TRewrite Rewrites[] = {
    {"ANewSaveInPlace", MovedOn, false},
    {"ANewSaveInPlaceWithTheLastWriteTimePutBack", MovedOn, true},
    {"AByteNoRepairReadsWithTheLastWriteTimePutBack", FirstByte, true},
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

}  // namespace
