#include "slots/save_repairs.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "slots/save_slot_file.h"

namespace {

constexpr std::uint16_t CentralHallFlagsKept = 0xFEE7;  // clears 0x0008, 0x0010 and 0x0100

// The field changes of one repair, made one after another. If a write fails, every field
// touched so far gets back the value it was read with, so the save ends either repaired or
// as it was, never half of each (a room code pair left mixed would strand the player).
class TSaveEdit {
 public:
  explicit TSaveEdit(TFileStream& Stream) : Stream(Stream) {}

  template <class T>
  void Change(TSaveField<T> Field, std::type_identity_t<T> From, std::type_identity_t<T> To) {
    Undo.push_back([this, Field, From] { WriteField(Stream, Field, From); });
    try {
      WriteField(Stream, Field, To);
    } catch (const EWriteError& Error) {
      RollBack(Error);
    }
  }

  // Puts the changes on the disk; the repair may only claim success after this. A failed
  // flush leaves unknown which of the changes reached the disk, so they are undone too.
  void Commit() {
    try {
      Stream.Flush();
    } catch (const EWriteError& Error) {
      RollBack(Error);
    }
  }

 private:
  [[noreturn]] void RollBack(const EWriteError& Error) {
    try {
      std::for_each(Undo.rbegin(), Undo.rend(), [](const auto& Restore) { Restore(); });
      Stream.Flush();
    } catch (const EStreamError&) {
      throw ESaveFileError(Error.Message + ". The save game may be damaged");
    }
    throw ESaveFileError(Error.Message + ". The save game was left unchanged");
  }

  TFileStream& Stream;
  std::vector<std::function<void()>> Undo;
};

TRoomCodes ReadRoomCodes(TFileStream& Stream) {
  const std::int32_t Primary = ReadField(Stream, RoomCodePrimary);
  return {Primary, ReadField(Stream, RoomCodeSecondary)};
}

void MoveTo(TFileStream& Stream, TRoomCodes From, TRoomCodes To) {
  TSaveEdit Edit(Stream);
  Edit.Change(RoomCodePrimary, From.Primary, To.Primary);
  Edit.Change(RoomCodeSecondary, From.Secondary, To.Secondary);
  Edit.Commit();
}

}  // namespace

void CentralHallFix(const std::string& Name) {
  if (!FileExists(Name)) return;
  TFileStream Stream(Name);
  RequireLength(Stream, std::max(CentralHallState.End(), CentralHallFlags.End()));
  const std::int32_t State = ReadField(Stream, CentralHallState);
  const std::uint16_t Flags = ReadField(Stream, CentralHallFlags);

  TSaveEdit Edit(Stream);
  Edit.Change(CentralHallFlags, Flags, static_cast<std::uint16_t>(Flags & CentralHallFlagsKept));
  if (State == 1) Edit.Change(CentralHallState, State, 2);
  Edit.Commit();
  ShowMessage("Save game fixed");
}

void CentralHallSwap(const std::string& Name) {
  if (!FileExists(Name)) return;
  TFileStream Stream(Name);
  RequireLength(Stream, std::max(RoomCodePrimary.End(), RoomCodeSecondary.End()));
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
  RequireLength(Stream,
                std::max({RoomCodePrimary.End(), RoomCodeSecondary.End(), DoubleHState.End()}));
  const TRoomCodes Codes = ReadRoomCodes(Stream);
  if (SaveRoomOf(Codes.Primary, Codes.Secondary) != srSurveillanceRoom) {
    ShowMessage("This repair will only work if you are in the Surveillance Room");
    return;
  }
  // DoubleHState is never read, so there is no earlier value to restore on a failed write.
  WriteField(Stream, DoubleHState, 0);
  Stream.Flush();
  ShowMessage("Double H Fixed");
}
