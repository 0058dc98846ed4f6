// Under Wine, share modes hold among Windows programs only: a Linux program may still change
// the save while the swap's question waits. Each row is such a program, started from here as
// Wine starts any Linux program; the user then answers Yes. Where it wrote the file (as its last
// write time shows: a room code, any other byte, the same bytes again), set that time, or changed
// the length or the file at the name, the repair must write nothing, say what happened, and
// leave the file as the other program left it: a game saving meanwhile would save again later,
// over the swap. Where it moved only the file's other times or names, or wrote a byte no repair
// reads and put the last write time back, the room codes read again are as they were, and the
// swap is written over what it left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/win32/windows_api.h"
#include "slots/save_repairs.h"
#include "tests/platform/win32/linux_command.h"
#include "tests/support/error_message.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"

namespace {

using TBytes = std::vector<unsigned char>;

struct TMeanwhile {
  const char* Name;
  const wchar_t* Command;                        // a Linux shell command, run in the working folder
  const char* Done;                              // what the error says it did; "" for none
  std::optional<TBytes> (*Left)(TBytes Before);  // the file afterwards; nullopt: gone
};

void PrintTo(const TMeanwhile& Case, std::ostream* Out) { *Out << Case.Name; }

std::optional<TBytes> Unchanged(TBytes Before) { return Before; }
std::optional<TBytes> WithAnXFirst(TBytes Before) {
  Before[0] = 'x';
  return Before;
}

const TMeanwhile Cases[] = {
    {"WritesARoomCodeInPlace",
     L"printf '\\143\\000\\000\\000' | dd of=slot2.sav bs=1 seek=612 conv=notrunc status=none",
     "changed",
     [](TBytes Before) -> std::optional<TBytes> {
       Before[612] = 99, Before[613] = Before[614] = Before[615] = 0;
       return Before;
     }},
    // The last write time put back as it was: only the change time, which no program can set,
    // shows the write.
    {"WritesARoomCodeInPlaceAndPutsBackTheLastWriteTime",
     L"touch -r slot2.sav was.time && printf '\\162\\000\\000\\000' | dd of=slot2.sav bs=1 "
     L"seek=612 conv=notrunc status=none && touch -m -r was.time slot2.sav && rm was.time",
     "changed",
     [](TBytes Before) -> std::optional<TBytes> {
       Before[612] = 114, Before[613] = Before[614] = Before[615] = 0;
       return Before;
     }},
    // Nothing can tell this write from a chmod: the room codes read again are all that sees it.
    {"WritesAByteNoRepairReadsAndPutsBackTheLastWriteTime",
     L"touch -r slot2.sav was.time && printf x | dd of=slot2.sav bs=1 conv=notrunc status=none "
     L"&& touch -m -r was.time slot2.sav && rm was.time",
     "", WithAnXFirst},
    // The game saving where the player stands: the whole file written over in place, or
    // truncated and written anew, the room codes as they were; or the same bytes again.
    {"SavesItInPlaceAsTheGameDoes",
     L"cp slot2.sav game.tmp && printf x | dd of=game.tmp bs=1 conv=notrunc status=none && "
     L"dd if=game.tmp of=slot2.sav conv=notrunc status=none && rm game.tmp",
     "changed", WithAnXFirst},
    {"SavesItAnewTruncatingItFirst",
     L"cp slot2.sav game.tmp && printf x | dd of=game.tmp bs=1 conv=notrunc status=none && "
     L"cat game.tmp >slot2.sav && rm game.tmp",
     "changed", WithAnXFirst},
    {"SavesTheSameBytesAgain", L"cp slot2.sav game.tmp && cat game.tmp >slot2.sav && rm game.tmp",
     "changed", Unchanged},
    // touch -m: no byte written, yet a moved last write time is what a save says.
    {"SetsItsLastWriteTime", L"touch -m slot2.sav", "changed", Unchanged},
    {"EmptiesIt", L"truncate -s 0 slot2.sav", "changed",
     [](TBytes) -> std::optional<TBytes> { return TBytes{}; }},
    {"ReplacesItByARename",
     L"cp slot2.sav slot2.new && printf x >>slot2.new && mv slot2.new slot2.sav", "replaced",
     [](TBytes Before) -> std::optional<TBytes> {
       Before.push_back('x');
       return Before;
     }},
    {"DeletesIt", L"rm slot2.sav", "deleted",
     [](TBytes) -> std::optional<TBytes> { return std::nullopt; }},
    // What moves the change time alone.
    {"SetsItsAccessTime", L"touch -a slot2.sav", "", Unchanged},
    {"SetsItsMode", L"chmod 600 slot2.sav", "", Unchanged},
    {"LinksItElsewhere", L"mkdir snapshot && cp -al slot2.sav snapshot/", "", Unchanged},
    {"ArchivesItPuttingBackItsAccessTime",
     L"tar --atime-preserve=replace -cf snapshot.tar slot2.sav", "", Unchanged},
};

class ClaimedMeanwhileTest : public RepairTest, public testing::WithParamInterface<TMeanwhile> {};

TEST_P(ClaimedMeanwhileTest, TheSwapWritesNothingAndSaysWhatTheLinuxProgramDid) {
  if (!UnderWine()) GTEST_SKIP() << "Linux programs run beside Windows ones under Wine only";
  const TBytes Before = Write("slot2.sav", CentralHallSave());
  // Saved an hour ago, as any save is, so that a write now shows in its last write time.
  std::filesystem::last_write_time(
      "slot2.sav", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  Boxes->Answers = {IDYES};
  Boxes->WhileShown = [&](const TRecordedBox& Box) {
    if (Box.Kind != TRecordedBox::Question) return;
    EXPECT_TRUE(RunLinuxCommand(GetParam().Command));
  };
  const std::string Done = GetParam().Done;
  const auto Left = GetParam().Left(Before);
  if (Done.empty()) {
    CentralHallSwap("slot2.sav");
    EXPECT_EQ(Boxes->Boxes.back(), Message("Player moved"));
    EXPECT_EQ(Bytes("slot2.sav"), InTheSurveillanceRoom(*Left));
    return;
  }
  EXPECT_EQ(ErrorMessageOf<EFileChangedError>([&] { CentralHallSwap("slot2.sav"); }),
            "The file \"" + Folder.FullPath("slot2.sav") + "\" was " + Done +
                " by another program during the repair. Nothing was written to it");
  EXPECT_EQ(Boxes->Boxes.size(), 1u) << "the question only";
  ASSERT_EQ(std::filesystem::exists("slot2.sav"), Left.has_value());
  if (!Left) return;
  EXPECT_EQ(Bytes("slot2.sav"), *Left);
}

INSTANTIATE_TEST_SUITE_P(WhileTheQuestionWaits, ClaimedMeanwhileTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
