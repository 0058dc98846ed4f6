#include "slots/save_repairs.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "slots/save_slot_file.h"

namespace {

constexpr std::uint16_t CentralHallFlagsKept = 0xFEE7;  // clears 0x0008, 0x0010 and 0x0100

// How far into the file each repair reads or writes, as the table of repairs has its fields.
constexpr std::int64_t FixReach = ReachOf(CentralHallFields);
constexpr std::int64_t SwapReach = ReachOf(RoomCodeFields);
constexpr std::int64_t DoubleHReach = std::max(SwapReach, ReachOf(DoubleHFields));

// The field changes of one repair, made one after another inside one edit section of the
// stream. If a write fails, every field touched so far gets back the value it was read with,
// so the save ends either repaired or as it was, never half of each (a room code pair left
// mixed would strand the player).
class TSaveEdit {
 public:
  TSaveEdit(TFileStream& Stream, std::int64_t Reach) : Stream(Stream) {
    Section.emplace(Stream, Reach);
  }

  // A field whose value was read: it can be put back.
  template <class T>
  void Change(TSaveField<T> Field, std::type_identity_t<T> From, std::type_identity_t<T> To) {
    Undo.push_back([this, Field, From] { WriteField(Stream, Field, From); });
    Write(Field, To, /*Restorable=*/true);
  }

  // A field whose value was never read: a failure once any of its bytes are stored leaves
  // unknown what it holds.
  template <class T>
  void Set(TSaveField<T> Field, std::type_identity_t<T> To) {
    Write(Field, To, /*Restorable=*/false);
    Unrestorable = true;
  }

  // Puts the changes on the disk and ends the section; the repair may only claim success after
  // this. A failed flush leaves unknown which of the changes reached the disk, so they are
  // undone too.
  void Commit() {
    try {
      Stream.Flush();
    } catch (const EWriteError& Error) {
      RollBack(Error, Unrestorable ? ". The save game may not have been fixed" : "");
    }
    Section.reset();
  }

 private:
  template <class T>
  void Write(TSaveField<T> Field, T To, bool Restorable) {
    try {
      WriteField(Stream, Field, To);
    } catch (const EWriteError& Error) {
      // The stream's position has moved on by the bytes that were stored.
      const bool Stored = !Restorable && Stream.Position != Field.Offset;
      RollBack(Error, Unrestorable || Stored ? ". The save game may be damaged" : "");
    }
  }

  // Undoes what can be undone and raises with what became of the save; Outcome, when given,
  // is what is known where undoing cannot tell.
  [[noreturn]] void RollBack(const EWriteError& Error, std::string_view Outcome) {
    try {
      std::for_each(Undo.rbegin(), Undo.rend(), [](const auto& Restore) { Restore(); });
      Stream.Flush();
    } catch (const EStreamError&) {
      throw ESaveFileError(Error.Message + ". The save game may be damaged");
    }
    std::string Message = Error.Message;
    Message.append(Outcome.empty() ? ". The save game was left unchanged" : Outcome);
    throw ESaveFileError(Message);
  }

  TFileStream& Stream;
  std::optional<TEditSection> Section;
  std::vector<std::function<void()>> Undo;
  bool Unrestorable = false;  // a field without an earlier value has been written
};

TRoomCodes ReadRoomCodes(TFileStream& Stream) {
  const std::int32_t Primary = ReadField(Stream, RoomCodePrimary);
  return {Primary, ReadField(Stream, RoomCodeSecondary)};
}

void MoveTo(TFileStream& Stream, TRoomCodes From, TRoomCodes To) {
  TSaveEdit Edit(Stream, SwapReach);
  Edit.Change(RoomCodePrimary, From.Primary, To.Primary);
  Edit.Change(RoomCodeSecondary, From.Secondary, To.Secondary);
  Edit.Commit();
}

}  // namespace

void CentralHallFix(const std::string& Name) {
  if (!FileExists(Name)) return;
  TFileStream Stream(Name);
  RequireLength(Stream, FixReach);
  const std::int32_t State = ReadField(Stream, CentralHallState);
  const std::uint16_t Flags = ReadField(Stream, CentralHallFlags);

  TSaveEdit Edit(Stream, FixReach);
  Edit.Change(CentralHallFlags, Flags, static_cast<std::uint16_t>(Flags & CentralHallFlagsKept));
  if (State == 1) Edit.Change(CentralHallState, State, 2);
  Edit.Commit();
  ShowMessage("Save game fixed");
}

void CentralHallSwap(const std::string& Name) {
  if (!FileExists(Name)) return;
  TFileStream Stream(Name);
  RequireLength(Stream, SwapReach);
  const TRoomCodes Codes = ReadRoomCodes(Stream);

  // One question per click: a save just moved out of the Central Hall is not offered the way
  // back in the same run.
  switch (SaveRoomOf(Codes.Primary, Codes.Secondary)) {
    case srCentralHall:
      if (Application.MessageBox("Save game is in Central Hall, place in Surveillance Room?",
                                 "Swap Rooms", MB_YESNO) != IDYES) {
        return;
      }
      MoveTo(Stream, Codes, SurveillanceRoomCodes);
      break;
    case srSurveillanceRoom:
      if (Application.MessageBox("Save game is in Surveillance Room, place in Central Hall?",
                                 "Swap Rooms", MB_YESNO) != IDYES) {
        return;
      }
      MoveTo(Stream, Codes, CentralHallCodes);
      break;
    case srOther:
      return;
  }
  ShowMessage("Player moved");
}

void DoubleHFix(const std::string& Name) {
  if (!FileExists(Name)) return;
  TFileStream Stream(Name);
  RequireLength(Stream, DoubleHReach);
  const TRoomCodes Codes = ReadRoomCodes(Stream);
  if (SaveRoomOf(Codes.Primary, Codes.Secondary) != srSurveillanceRoom) {
    ShowMessage("This repair will only work if you are in the Surveillance Room");
    return;
  }
  TSaveEdit Edit(Stream, DoubleHReach);
  Edit.Set(DoubleHState, 0);  // never read, so there is no earlier value to restore
  Edit.Commit();
  ShowMessage("Double H Fixed");
}
