// What another program does to a save while the swap's question waits for the user, who then
// answers Yes. Each row is a real second process. One that wrote the file (whatever it wrote,
// as its modification time shows), changed its length or the file at the name, or still holds
// it open, is told of: the repair writes nothing and leaves the file exactly as the other program
// left it. A game saving the slot meanwhile would save it again later, over the swap. One that
// only had it open for a moment to read, or moved its change time alone (a link, a mode, an
// access time), does not stop the swap, as on Windows, where it would have been the one
// refused: the room codes are read again and the swap is written over what it left. Where the
// stream holds a lease, any open is seen; where it cannot have one (here: the save of another
// user), the room codes are read again whatever the times say.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "slots/save_repairs.h"
#include "tests/support/child_process.h"
#include "tests/support/held_open.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"
#include "tests/support/start_program_posix.h"
#ifdef KORLFIX_WINE_HOLDER
#include "tests/platform/posix/wine/wine_held_open.h"
#endif

namespace {

using TBytes = std::vector<unsigned char>;

struct TMeanwhile {
  const char* Name;
  void (*Do)();              // what the other program does to "slot2.sav"
  const char* WithLease;     // what the error says it did; "" for no error
  const char* WithoutLease;  // the same where no lease can be had; nullptr: no such row
  std::optional<TBytes> (*Left)(TBytes Before);  // the file afterwards; nullopt: gone
};

void PrintTo(const TMeanwhile& Case, std::ostream* Out) { *Out << Case.Name; }

// In a process of its own, as another program would: the save's owner's (the test's user),
// also where the repair runs as another user.
template <class TAction>
void Elsewhere(TAction Action) {
  const std::string Refusal = InChildProcess([&] {
    if (!TakeBackTheOwner()) return std::string("not the save's owner");
    Action();
    return std::string();
  });
  EXPECT_EQ(Refusal, "");
}

// Runs a program to its end, its errors thrown away; true when it ended with status 0.
bool RanToItsEnd(const std::vector<const char*>& Line) {
  pid_t Program = -1;
  try {
    Program = StartProgram({.Arguments = {Line.begin(), Line.end()}, .Errors = TNowhere{}});
  } catch (const std::runtime_error&) {
    return false;
  }
  int Status = 0;
  return ::waitpid(Program, &Status, 0) == Program && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

std::optional<THeldOpen> Holder;  // a program that keeps the save open until the swap is over

constexpr off_t PrimaryCode = 612;
const unsigned char OtherCode[] = {99, 0, 0, 0};

TBytes WithOtherCode(TBytes Bytes) {
  std::copy(std::begin(OtherCode), std::end(OtherCode), Bytes.begin() + PrimaryCode);
  return Bytes;
}

constexpr unsigned char OtherFirstByte = 0x5A;  // no repair reads or writes byte 0

TBytes WithOtherFirstByte(TBytes Bytes) {
  Bytes[0] = OtherFirstByte;
  return Bytes;
}

// Writes Bytes over the save from its start, the file opened with Flags, as a game saves.
void SaveAgain(int Flags, const TBytes& Bytes) {
  const int Fd = ::open("slot2.sav", Flags);
  (void)!::pwrite(Fd, Bytes.data(), Bytes.size(), 0);
  ::close(Fd);
}

const TMeanwhile Cases[] = {
    {"OpensItWithoutALockAndWritesARoomCode",
     [] {
       Elsewhere([] {
         const int Fd = ::open("slot2.sav", O_RDWR);
         (void)!::pwrite(Fd, OtherCode, sizeof OtherCode, PrimaryCode);
         ::close(Fd);
       });
     },
     "changed", "changed",
     [](TBytes Before) -> std::optional<TBytes> { return WithOtherCode(Before); }},
    // A byte no repair reads: the room codes are as read, but the file was written.
    {"OpensItWithoutALockAndWritesAByteNoRepairReads",
     [] {
       Elsewhere([] {
         const int Fd = ::open("slot2.sav", O_RDWR);
         (void)!::pwrite(Fd, &OtherFirstByte, 1, 0);
         ::close(Fd);
       });
     },
     "changed", "changed",
     [](TBytes Before) -> std::optional<TBytes> { return WithOtherFirstByte(Before); }},
    // The game saving while it still runs: the whole file written over in place, the player
    // where it was and the rest of the save moved on; or the file truncated and written anew;
    // or the very same bytes saved again.
    {"SavesItInPlaceAsTheGameDoes",
     [] { Elsewhere([] { SaveAgain(O_WRONLY, WithOtherFirstByte(CentralHallSave().Bytes())); }); },
     "changed", "changed",
     [](TBytes Before) -> std::optional<TBytes> { return WithOtherFirstByte(Before); }},
    {"SavesItAnewTruncatingItFirst",
     [] {
       Elsewhere(
           [] { SaveAgain(O_WRONLY | O_TRUNC, WithOtherFirstByte(CentralHallSave().Bytes())); });
     },
     "changed", "changed",
     [](TBytes Before) -> std::optional<TBytes> { return WithOtherFirstByte(Before); }},
    {"SavesTheSameBytesAgain",
     [] { Elsewhere([] { SaveAgain(O_WRONLY | O_TRUNC, CentralHallSave().Bytes()); }); }, "changed",
     "changed", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    {"EmptiesIt", [] { Elsewhere([] { (void)!::truncate("slot2.sav", 0); }); }, "changed",
     "changed", [](TBytes) -> std::optional<TBytes> { return TBytes{}; }},
    {"ReplacesItByARename",
     [] {
       Elsewhere([] {
         SurveillanceRoomSave().WriteTo("slot2.new");
         std::filesystem::rename("slot2.new", "slot2.sav");
       });
     },
     "replaced", "replaced",
     [](TBytes) -> std::optional<TBytes> { return SurveillanceRoomSave().Bytes(); }},
    {"DeletesIt", [] { Elsewhere([] { std::filesystem::remove("slot2.sav"); }); }, "deleted",
     "deleted", [](TBytes) -> std::optional<TBytes> { return std::nullopt; }},
    {"StillHoldsItOpen", [] { Holder.emplace("slot2.sav", THold::Plain); }, "opened", "",
     [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    // A snapshot backup (cp -al, rsync --link-dest): a second name for the file, which changes
    // its change time and link count only.
    {"LinksItElsewhere",
     [] {
       Elsewhere([] {
         std::filesystem::create_directory("snapshot");
         std::filesystem::create_hard_link("slot2.sav", "snapshot/slot2.sav");
       });
     },
     "", "", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    // The same for its mode (chmod 600): the change time alone.
    {"SetsItsMode", [] { Elsewhere([] { ::chmod("slot2.sav", 0600); }); }, "", "",
     [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    // touch -a.
    {"SetsItsAccessTime",
     [] {
       Elsewhere([] {
         const struct timespec Now[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
         ::utimensat(AT_FDCWD, "slot2.sav", Now, 0);
       });
     },
     "", "", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    // touch -m: no byte written, yet a moved modification time is what a save says, and no
    // more can be known of it.
    {"SetsItsModificationTime",
     [] {
       Elsewhere([] {
         const struct timespec Now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
         ::utimensat(AT_FDCWD, "slot2.sav", Now, 0);
       });
     },
     "changed", "changed", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    // A backup by tar that puts back the access time its read moved: the read lets the lease
    // go, and the access time put back moves the change time. tar opens without waiting, so its
    // first try meets the lease and is refused, which lets the lease go; it tries again.
    {"ArchivesItPuttingBackItsAccessTime",
     [] {
       const std::string Refusal = InChildProcess([] {
         if (!TakeBackTheOwner(true)) return std::string("not the save's owner");  // all of it
         for (int Try = 0; Try < 100; ++Try) {
           if (RanToItsEnd({"tar", "--atime-preserve=replace", "-cf", "snapshot.tar", "slot2.sav"}))
             return std::string();
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
         return std::string("tar never read it");
       });
       EXPECT_EQ(Refusal, "");
     },
     "", "", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    // A backup or sync tool.
    {"OnlyReadsIt",
     [] {
       Elsewhere([] {
         char Byte;
         const int Fd = ::open("slot2.sav", O_RDONLY);
         (void)!::read(Fd, &Byte, 1);
         ::close(Fd);
       });
     },
     "", "", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
    {"ASecondCopyOfThisProgramTriesARepairOnIt",
     [] {
       const std::string Refusal = InChildProcess([] {
         try {
           CentralHallFix("slot2.sav");
           return std::string("repaired");
         } catch (const EFOpenError& Error) {
           return Error.Message;
         }
       });
       EXPECT_TRUE(Refusal.ends_with(InUse)) << Refusal;  // its own box: the file is in use
     },
     "", "", [](TBytes Before) -> std::optional<TBytes> { return Before; }},
#ifdef KORLFIX_WINE_HOLDER
    {"AWindowsProgramUnderWineOpensIt",
     [] {
       // Wine opens without waiting, so its first try meets the lease and is refused, as
       // Windows refuses a file opened without sharing; the lease is let go at once, and a
       // game's next try gets the file. It has closed it again when Yes is pressed.
       try {
         TWineHeldOpen Game("slot2.sav");
       } catch (const std::runtime_error&) {
         TWineHeldOpen Game("slot2.sav");
       }
     },
     "", nullptr, [](TBytes Before) -> std::optional<TBytes> { return Before; }},
#endif
};

class ClaimedMeanwhileTest : public RepairTest,
                             public testing::WithParamInterface<std::tuple<TMeanwhile, bool>> {
 protected:
  const TMeanwhile& Case() const { return std::get<0>(GetParam()); }
  bool Leased() const { return std::get<1>(GetParam()); }

  // Answers the question Yes after the other program has done its part; returns the error.
  std::string SwapAnsweredYes() {
    Boxes->Answers = {IDYES};
    Boxes->WhileShown = [&](const TRecordedBox& Box) {
      if (Box.Kind == TRecordedBox::Question) Case().Do();
      // The stream still has the file while "Player moved" is shown. A lease taken back
      // answers the next open as the first one was answered: at once, by letting go.
      if (Box.Kind == TRecordedBox::Message) {
        TChildProcess Reader([] { return std::to_string(::open("slot2.sav", O_RDONLY) >= 0); });
        EXPECT_TRUE(Reader.EndsWithin(std::chrono::seconds(2)));
      }
    };
    std::string Error;
    try {
      CentralHallSwap("slot2.sav");
      if (Boxes->Boxes.size() != 2) Error = "no error and no message";
    } catch (const EFileChangedError& Changed) {
      Error = Changed.Message;
    }
    Holder.reset();
    return Error;
  }
};

TEST_P(ClaimedMeanwhileTest, TheSwapWritesNothingAndSaysWhatTheOtherProgramDid) {
  const char* Expected = Leased() ? Case().WithLease : Case().WithoutLease;
  if (!Leased() && ::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user";
  const TBytes Before = Write("slot2.sav", CentralHallSave());
  // Saved by the game an hour ago, as any save is: a write now shows in its times.
  const struct timespec HourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "slot2.sav", HourAgo, 0), 0);
  // That set the change time to now; the file system's clock may move by ticks of several
  // milliseconds, so one is waited out for a change made later to show in it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  std::string Error;
  if (Leased()) {
    Error = SwapAnsweredYes();
  } else {  // a save of root's, writable by all, repaired by another user: no lease is granted
    std::filesystem::permissions("slot2.sav", std::filesystem::perms::all &
                                                  ~std::filesystem::perms::owner_exec &
                                                  ~std::filesystem::perms::group_exec &
                                                  ~std::filesystem::perms::others_exec);
    std::filesystem::permissions(Folder.Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    Error = AsAnotherUser([&] { return SwapAnsweredYes(); });
  }

  const std::string Path = Folder.FullPath("slot2.sav");
  EXPECT_EQ(Error, *Expected
                       ? "The file \"" + Path + "\" was " + Expected +
                             " by another program during the repair. Nothing was written to it"
                       : "");
  const bool Exists = std::filesystem::exists("slot2.sav");
  const auto Left = Case().Left(Before);
  ASSERT_EQ(Exists, Left.has_value());
  if (!Exists) return;
  // Without an error, the swap was written over what the other program left.
  EXPECT_EQ(Bytes("slot2.sav"), *Expected ? *Left : InTheSurveillanceRoom(*Left));
}

// Each case with a lease, and without one where it is tried so. Not the program under Wine:
// without a lease the repair runs as another user, and Wine runs no program of that user's in
// the test user's prefix.
std::vector<std::tuple<TMeanwhile, bool>> Rows() {
  std::vector<std::tuple<TMeanwhile, bool>> Made;
  for (const TMeanwhile& Case : Cases) {
    Made.emplace_back(Case, true);
    if (Case.WithoutLease) Made.emplace_back(Case, false);
  }
  return Made;
}

INSTANTIATE_TEST_SUITE_P(WhileTheQuestionWaits, ClaimedMeanwhileTest, testing::ValuesIn(Rows()),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) +
                                  (std::get<1>(Info.param) ? "" : "WithoutALease");
                         });

}  // namespace
