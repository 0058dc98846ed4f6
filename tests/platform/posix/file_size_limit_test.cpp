// A repair run under a file size limit (ulimit -f, prlimit --fsize) below the end of the save: a
// write that meets it raises SIGXFSZ, which by default ends the program between two writes. It
// must fail as a write fails instead, be undone and be told, and leave the program running. Linux
// refuses a write that starts at or past the limit, inside the file's length too, and cuts short
// one that crosses it, whose rest is then refused.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/support/child_process.h"
#include "tests/support/repair_fixture.h"

namespace {

using TBytes = std::vector<unsigned char>;

struct TUnderALimit {
  const char* Name;
  void (*Repair)(const std::string&);
  TSaveImage (*Before)();
  rlim_t Limit;                   // bytes
  const char* Outcome;            // what the message says of the save
  TBytes (*Left)(TBytes Before);  // the save afterwards
};

void PrintTo(const TUnderALimit& Case, std::ostream* Out) { *Out << Case.Name; }

TBytes AsItWas(TBytes Before) { return Before; }

const TUnderALimit Cases[] = {
    // ulimit -f 8: the first room code, at 612, is written; the second, at 11084, is refused.
    {"SwapWithTheSecondRoomCodePastIt", CentralHallSwap, CentralHallSave, 8192,
     "The save game was left unchanged", AsItWas},
    {"SwapWithTheSecondRoomCodeAcrossIt", CentralHallSwap, CentralHallSave, 11086,
     "The save game was left unchanged", AsItWas},
    {"FixWithItsFlagsPastIt", CentralHallFix, CentralHallSave, 8192,
     "The save game was left unchanged", AsItWas},
    {"FixWithItsFlagsAcrossIt", CentralHallFix, CentralHallSave, 14616,
     "The save game was left unchanged", AsItWas},
    {"DoubleHFixWithItsFieldPastIt", DoubleHFix, SurveillanceRoomSave, 8192,
     "The save game was left unchanged", AsItWas},
    // A field never read cannot be put back: two of its bytes stay zero, and the message says so.
    {"DoubleHFixWithItsFieldAcrossIt", DoubleHFix, SurveillanceRoomSave, 14306,
     "The save game may be damaged", [](TBytes Before) {
       Before[14304] = Before[14305] = 0;
       return Before;
     }}};

class FileSizeLimitTest : public RepairTest, public testing::WithParamInterface<TUnderALimit> {};

TEST_P(FileSizeLimitTest, AWriteThatMeetsItFailsIsUndoneAndIsTold) {
  const TBytes Before = Write("slot0.sav", GetParam().Before());
  Boxes->Answers = {IDYES};
  TChildProcess Program([&] {
    const struct rlimit Limit = {GetParam().Limit, GetParam().Limit};
    if (::setrlimit(RLIMIT_FSIZE, &Limit) != 0) return std::string("no limit");
    std::string Told;
    try {
      GetParam().Repair("slot0.sav");
      Told = "no error";
    } catch (const Exception& Error) {
      Told = Error.Message;
    }
    for (const auto& Box : Boxes->Boxes) {
      if (Box.Kind == TRecordedBox::Message) Told += " (and then \"" + Box.Text + "\")";
    }
    struct sigaction After = {};
    ::sigaction(SIGXFSZ, nullptr, &After);
    if (After.sa_handler != SIG_DFL) Told += " (SIGXFSZ left ignored)";
    return Told;
  });
  EXPECT_EQ(Program.Result(), "Cannot write file \"" + Folder.FullPath("slot0.sav") +
                                  "\". File too large. " + GetParam().Outcome);
  EXPECT_TRUE(WIFEXITED(Program.WaitStatus())) << "wait status " << Program.WaitStatus();
  EXPECT_EQ(Bytes("slot0.sav"), GetParam().Left(Before));
}

INSTANTIATE_TEST_SUITE_P(UnderAFileSizeLimit, FileSizeLimitTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
