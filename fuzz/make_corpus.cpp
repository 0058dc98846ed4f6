// Writes the seed corpus of the repair fuzzer: every repair, in each room, at the length
// boundaries of the fields, answered Yes, and a few with a failing call.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "slots/save_repairs.h"

namespace {

void Put(std::vector<unsigned char>& Input, std::size_t At, std::uint32_t Value, int Width) {
  for (int i = 0; i < Width; ++i) Input[At + i] = static_cast<unsigned char>(Value >> (8 * i));
}

// Where each repair goes from refusing the file as too short to working on it, one byte
// either side; an empty file; and a file of a save's usual length.
std::set<std::uint16_t> BoundaryLengths() {
  std::set<std::uint16_t> Lengths = {0, 16384};
  for (const TRepair& Repair : Repairs) {
    Lengths.insert(static_cast<std::uint16_t>(Repair.Reach() - 1));
    Lengths.insert(static_cast<std::uint16_t>(Repair.Reach()));
  }
  return Lengths;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path Folder = argv[1];
  std::filesystem::create_directories(Folder);
  struct Room {
    const char* Name;
    std::uint32_t Primary, Secondary;
  };
  const Room Rooms[] = {
      {"hall", 117, 43}, {"surveillance", 114, 42}, {"other", 7, 9}, {"mixed", 114, 43}};
  const std::set<std::uint16_t> Lengths = BoundaryLengths();
  int Written = 0;
  for (std::size_t Repair = 0; Repair < std::size(Repairs); ++Repair) {
    for (const Room& R : Rooms) {
      for (const std::uint16_t Length : Lengths) {
        for (const int Fault : {0, 3, 4, 5}) {
          if (Fault && Length != 16384) continue;
          std::vector<unsigned char> Input(28);
          Input[0] = static_cast<unsigned char>(Repair);
          Input[1] = 1;  // Yes
          Put(Input, 2, Length, 2);
          Input[4] = static_cast<unsigned char>(Fault);
          Put(Input, 6, R.Primary, 4);
          Put(Input, 10, R.Secondary, 4);
          Put(Input, 14, 1, 4);        // CentralHallState
          Put(Input, 18, 5, 4);        // DoubleHState
          Put(Input, 22, 0x0118, 2);   // CentralHallFlags
          Put(Input, 24, 1234567, 4);  // filler seed
          const std::string Name = "repair" + std::to_string(Repair) + "-" + R.Name + "-" +
                                   std::to_string(Length) + "-fault" + std::to_string(Fault);
          std::ofstream(Folder / Name, std::ios::binary)
              .write(reinterpret_cast<const char*>(Input.data()), Input.size());
          ++Written;
        }
      }
    }
  }
  std::printf("%d seeds in %s\n", Written, Folder.string().c_str());
  return 0;
}
