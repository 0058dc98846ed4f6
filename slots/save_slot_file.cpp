#include "slots/save_slot_file.h"

std::vector<std::string> FindSaveSlots() {
  std::vector<std::string> Found;
  for (std::string_view Name : SlotNames) {
    if (FileExists(std::string(Name))) Found.emplace_back(Name);
  }
  return Found;
}

TSaveRoom SaveRoomOf(std::int32_t Primary, std::int32_t Secondary) {
  if (Primary == CentralHallCodes.Primary && Secondary == CentralHallCodes.Secondary) {
    return srCentralHall;
  }
  if (Primary == SurveillanceRoomCodes.Primary && Secondary == SurveillanceRoomCodes.Secondary) {
    return srSurveillanceRoom;
  }
  return srOther;
}

void RequireLength(const TFileStream& Stream, std::int64_t End) {
  if (Stream.Size() < End) RefuseAsTooShort(Stream);
}

void RefuseAsTooShort(const TFileStream& Stream) {
  throw ESaveFileError("The file \"" + Stream.FileName() +
                       "\" is too short to be a save game. Nothing was changed");
}
