#include "slots/save_repairs.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "slots/save_slot_file.h"

namespace {

constexpr std::uint16_t CentralHallFlagsKept = 0xFEE7;  // clears 0x0008, 0x0010 and 0x0100

// The field changes of one repair: planned first, then made one after another by Commit inside
// one edit section of the stream. If a write fails, every byte stored so far gets back the
// value it was read with, so the save ends either repaired or as it was, never half of each (a
// room code pair left mixed would strand the player), and the error says which: what reached
// the file, not what was tried, tells a damaged save from one left as it was.
class TSaveEdit {
 public:
  explicit TSaveEdit(TFileStream& Stream) : Stream(Stream) {}

  // A field the repair's decision rests on: read as Value, left as it is.
  template <class T>
  void Expect(TSaveField<T> Field, std::type_identity_t<T> Value) {
    Reach = std::max(Reach, Field.End());
    Checks.push_back([this, Field, Value] { return ReadField(Stream, Field) == Value; });
  }

  // A field read as From: it can be put back.
  template <class T>
  void Change(TSaveField<T> Field, std::type_identity_t<T> From, std::type_identity_t<T> To) {
    Expect(Field, From);
    Claims.push_back([this, Field, From] { WriteField(Stream, Field, From); });
    Steps.push_back([this, Field, From, To] { Write(Field, To, std::optional<T>(From)); });
  }

  // A field whose value was never read: a failure once any of its bytes are stored leaves
  // unknown what it holds.
  template <class T>
  void Set(TSaveField<T> Field, std::type_identity_t<T> To) {
    Reach = std::max(Reach, Field.End());
    Steps.push_back([this, Field, To] {
      Write(Field, To, std::optional<T>());
      Unrestorable = true;
    });
  }

  // Makes the changes and puts them on the disk; the repair may only claim success after this.
  // A save that someone else had open meanwhile is edited only if every field read still holds
  // what was read. A failed flush leaves unknown which of the changes reached the disk, so
  // they are undone too.
  void Commit() {
    const TEditSection Section(Stream, Reach);
    if (!Section.HeldAloneThroughout() &&
        !std::all_of(Checks.begin(), Checks.end(), [](const auto& Holds) { return Holds(); })) {
      throw EFileChangedError(FileChangedMessage(TFileChange::Changed, Stream.FileName()));
    }
    ClaimRoom();
    for (const auto& Step : Steps) Step();
    try {
      Stream.Flush();
    } catch (const EWriteError& Error) {
      RollBack(Error, Unrestorable ? ". The save game may not have been fixed" : "");
    }
  }

 private:
  // On a copy-on-write file system an overwrite in place takes new space: on btrfs, where the
  // space it replaces stays taken by the rest of its extent, a nearly full disk may let the
  // first change through, refuse the second, and refuse the undo of the first too (XFS refuses
  // the same way for a save whose extents a copy shares, though not the undo). The system sets
  // a page's room aside when a write first dirties it; written again before it goes to the
  // disk, the page keeps that room and needs a page more only for the moment of the write. So
  // every field the edit changes is first written over with the value it holds: on a disk
  // without room for the whole edit this is what fails, while the save holds what it held, and
  // the changes and their undo find their room set aside. (A sync by another program in the
  // moment between would write the pages out and take the room again.) One change alone needs
  // none: a write within a page is stored whole or not at all.
  void ClaimRoom() {
    if (Steps.size() < 2) return;
    try {
      for (const auto& Claim : Claims) Claim();
    } catch (const EWriteError& Error) {
      RollBack(Error, "");  // what was written is what was there
    }
  }

  // Writes To over Field, which held From where it was read.
  template <class T>
  void Write(TSaveField<T> Field, T To, std::optional<T> From) {
    try {
      WriteField(Stream, Field, To);
    } catch (const EWriteError& Error) {
      // The stream's position has moved on by the bytes that were stored.
      const auto Stored = static_cast<int>(Stream.Position - Field.Offset);
      if (From && Stored > 0) PutBackLater(Field, *From, Stored);
      RollBack(Error,
               Unrestorable || (!From && Stored > 0) ? ". The save game may be damaged" : "");
    }
    if (From) PutBackLater(Field, *From, Field.Width);
  }

  // Plans the undo of the first Stored bytes of Field, the ones a write changed: rewriting the
  // rest could only fail where nothing needs mending.
  template <class T>
  void PutBackLater(TSaveField<T> Field, T From, int Stored) {
    Undo.push_back([this, Field, From, Stored] {
      const auto Bytes = LittleEndianBytes(From);
      Stream.Position = Field.Offset;
      Stream.Write(Bytes.data(), Stored);
    });
  }

  // Undoes what can be undone and raises with what became of the save; Outcome, when given,
  // is what is known where undoing cannot tell. Where nothing was stored, nothing is undone.
  [[noreturn]] void RollBack(const EWriteError& Error, std::string_view Outcome) {
    if (!Undo.empty()) {
      try {
        std::for_each(Undo.rbegin(), Undo.rend(), [](const auto& Restore) { Restore(); });
        Stream.Flush();
      } catch (const EStreamError&) {
        throw ESaveFileError(Error.Message + ". The save game may be damaged");
      }
    }
    std::string Message = Error.Message;
    Message.append(Outcome.empty() ? ". The save game was left unchanged" : Outcome);
    throw ESaveFileError(Message);
  }

  TFileStream& Stream;
  std::int64_t Reach = 0;                     // the end of the furthest field planned
  std::vector<std::function<bool()>> Checks;  // each field read still holds what was read
  std::vector<std::function<void()>> Claims;  // each changed field written with what it holds
  std::vector<std::function<void()>> Steps;
  std::vector<std::function<void()>> Undo;  // puts back, in reverse, what the writes stored
  bool Unrestorable = false;                // a field without an earlier value has been written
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

// The start of every repair, written here alone: the save opened for this program alone,
// refused if it ends before the fields the repair reads (as the table of repairs has them),
// then the repair's Body on it, handed the room codes read first where it takes them. A file
// that has gone since the list was filled is passed over in silence.
template <class TBody>
void WithSave(const std::string& Name, std::span<const TFieldExtent> Reads, TBody Body) {
  if (!FileExists(Name)) return;
  TFileStream Stream(Name);
  RequireLength(Stream, ReachOf(Reads));
  if constexpr (std::is_invocable_v<TBody, TFileStream&, TRoomCodes>) {
    Body(Stream, ReadRoomCodes(Stream));
  } else {
    Body(Stream);
  }
}

}  // namespace

void CentralHallFix(const std::string& Name) {
  WithSave(Name, CentralHallFields, [](TFileStream& Stream) {
    const std::int32_t State = ReadField(Stream, CentralHallState);
    const std::uint16_t Flags = ReadField(Stream, CentralHallFlags);

    TSaveEdit Edit(Stream);
    Edit.Change(CentralHallFlags, Flags, static_cast<std::uint16_t>(Flags & CentralHallFlagsKept));
    if (State == 1) {
      Edit.Change(CentralHallState, State, 2);
    } else {
      Edit.Expect(CentralHallState, State);
    }
    Edit.Commit();
    ShowMessage("Save game fixed");
  });
}

void CentralHallSwap(const std::string& Name) {
  WithSave(Name, RoomCodeFields, [](TFileStream& Stream, TRoomCodes Codes) {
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
  });
}

void DoubleHFix(const std::string& Name) {
  WithSave(Name, RoomCodeFields, [](TFileStream& Stream, TRoomCodes Codes) {
    if (SaveRoomOf(Codes.Primary, Codes.Secondary) != srSurveillanceRoom) {
      ShowMessage("This repair will only work if you are in the Surveillance Room");
      return;
    }
    RequireLength(Stream, DoubleHState.End());  // a save too short for it is never grown
    TSaveEdit Edit(Stream);
    Edit.Expect(RoomCodePrimary, Codes.Primary);
    Edit.Expect(RoomCodeSecondary, Codes.Secondary);
    Edit.Set(DoubleHState, 0);  // never read, so there is no earlier value to restore
    Edit.Commit();
    ShowMessage("Double H Fixed");
  });
}
