// Runs one repair on a slot file made from the fuzzer's bytes, with an optional failing system
// call, and checks what must hold for every input:
//   - the file keeps its length;
//   - only the bytes of the fields that repair may write ever change;
//   - the success message comes exactly when the intended values are in the file;
//   - the room codes are never left mixed, unless the user was told the save may be damaged;
//   - a refused or failed repair that says the save is unchanged leaves it byte for byte so.
//
// Input, little-endian, missing bytes read as zero:
//   [0] repair, its index in the table of repairs (mod its length)  [1] bit 0: answer Yes
//   [2..3] file length (mod 16400)
//   [4] failing call (0: none; n: the n-th pread/pwrite/fsync)  [5] how it fails (see below)
//   [6..9] RoomCodePrimary  [10..13] RoomCodeSecondary  [14..17] CentralHallState
//   [18..21] DoubleHState  [22..23] CentralHallFlags  [24..27] filler seed
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/scripted/scripted_widget_set.h"
#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"
#include "tests/platform/posix/syscall_faults.h"
#include "tests/support/repair_cases.h"
#include "tools/save_image.h"

namespace {

class TInput {
 public:
  TInput(const std::uint8_t* Data, std::size_t Size) : Data(Data), Size(Size) {}
  std::uint8_t Byte(std::size_t At) const { return At < Size ? Data[At] : 0; }
  template <class T>
  T Value(std::size_t At) const {
    std::array<unsigned char, sizeof(T)> Bytes;
    for (std::size_t i = 0; i < sizeof(T); ++i) Bytes[i] = Byte(At + i);
    return FromLittleEndian<T>(Bytes);
  }

 private:
  const std::uint8_t* Data;
  std::size_t Size;
};

void Check(bool Holds, const char* What) {
  if (Holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", What);
  std::abort();
}

// A pair that is half of one room: the program never writes such a pair.
bool CodesMixed(const std::vector<unsigned char>& File) {
  if (File.size() < 11088) return false;
  auto At = [&](std::size_t Offset) {
    return FromLittleEndian<std::int32_t>(
        {File[Offset], File[Offset + 1], File[Offset + 2], File[Offset + 3]});
  };
  const std::int32_t Primary = At(612), Secondary = At(11084);
  return SaveRoomOf(Primary, Secondary) == srOther &&
         (Primary == 117 || Primary == 114 || Secondary == 43 || Secondary == 42);
}

// What a completed run of the repair leaves in the file, and the message it shows: its
// expectation in the table of repair cases, which every repair of the table needs.
std::string Intended(std::string_view Repair, const TSaveImage& Before, bool Yes,
                     TSaveImage& After) {
  After = Before;
  if (const TRepairModel* Model = ModelOf(Repair)) return Model->Intended(Before, Yes, After);
  std::fprintf(stderr, "no expectation for the repair %.*s\n", static_cast<int>(Repair.size()),
               Repair.data());
  std::abort();
}

TScriptedWidgetSet* Boxes = nullptr;
std::string SlotPath;  // absolute: libFuzzer resolves its own folders against the working one

// Removed when the fuzzer ends; after a finding, tools/fuzz.sh clears what is left.
std::string Folder;
void RemoveFolder() {
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string Template = (std::filesystem::temp_directory_path() / "korlfix-fuzz-XXXXXX").string();
  if (!::mkdtemp(Template.data())) std::abort();
  Folder = Template;
  std::atexit(RemoveFolder);
  SlotPath = Folder + "/slot0.sav";
  auto Scripted = std::make_unique<TScriptedWidgetSet>();
  Boxes = Scripted.get();
  Application.UseWidgetSet(std::move(Scripted));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TInput In(Data, Size);
  const TRepair& Repair = Repairs[In.Byte(0) % std::size(Repairs)];
  const bool Yes = In.Byte(1) & 1;
  TSaveImage Image;
  Image.Length = In.Value<std::uint16_t>(2) % 16400;
  Image.RoomCodePrimary = In.Value<std::int32_t>(6);
  Image.RoomCodeSecondary = In.Value<std::int32_t>(10);
  Image.CentralHallState = In.Value<std::int32_t>(14);
  Image.DoubleHState = In.Value<std::int32_t>(18);
  Image.CentralHallFlags = In.Value<std::uint16_t>(22);
  Image.Seed = In.Value<std::uint32_t>(24);
  Image.WriteTo(SlotPath);
  const std::vector<unsigned char> Before = Image.Bytes();

  // [5]: bits 0-1 errno (EIO, ENOSPC, EINTR, EIO), bit 2 short writes, bit 3 the next call
  // fails too (a failed restore).
  const int Errnos[] = {EIO, ENOSPC, EINTR, EIO};
  SyscallFaults::Reset();
  SyscallFaults::ShortWrites(In.Byte(5) & 4);
  if (const int Call = In.Byte(4) % 16) {
    SyscallFaults::Fail(Call - 1, Errnos[In.Byte(5) & 3]);
    if (In.Byte(5) & 8) SyscallFaults::Fail(Call, Errnos[In.Byte(5) & 3]);
  }
  Boxes->Boxes.clear();
  Boxes->Answers = {Yes ? IDYES : IDNO};

  std::string Error;
  try {
    Repair.Run(SlotPath);
  } catch (const Exception& E) {
    Error = E.Message;
  }
  SyscallFaults::Reset();
  const std::vector<unsigned char> After = ReadWholeFile(SlotPath);

  Check(After.size() == Before.size(), "the file changed its length");
  std::vector<unsigned char> Outside = After;
  for (const TFieldExtent& Field : Repair.Writes) {
    for (std::int64_t i = Field.Offset; i < Field.End(); ++i) {
      if (i < static_cast<std::int64_t>(Outside.size())) Outside[i] = Before[i];
    }
  }
  Check(Outside == Before, "a byte outside the repair's fields changed");

  TSaveImage Expected;
  const std::string Success = Intended(Repair.Name, Image, Yes, Expected);
  const bool Told = !Boxes->Boxes.empty() && Boxes->Boxes.back().Kind == TRecordedBox::Message &&
                    Boxes->Boxes.back().Text == Success;
  const bool Changed = After != Before;
  if (Told) Check(After == Expected.Bytes(), "success claimed, but the values are not in the file");
  if (Error.empty()) Check(Success.empty() || Told, "a completed run told nothing");
  if (!Error.empty()) {
    for (const auto& Box : Boxes->Boxes) {
      Check(Box.Kind == TRecordedBox::Question, "a message shown for a run that failed");
    }
  }
  const bool MayBeDamaged = Error.ends_with("The save game may be damaged");
  Check(!CodesMixed(After) || CodesMixed(Before) || MayBeDamaged, "room codes left mixed");
  if (Error.ends_with("Nothing was changed") || Error.ends_with("was left unchanged") ||
      (Error.empty() && !Told)) {
    Check(!Changed, "a refused repair changed the file");
  }
  return 0;
}
