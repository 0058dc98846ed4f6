// Fills a folder with generated slot files to try the program on:
//   slot0.sav  in the Central Hall, CentralHallState 1, the three flag bits set
//   slot2.sav  in the Surveillance Room
//   slot3.sav  in another room
//   slot4.sav  too short to be a save
#include <filesystem>
#include <iostream>

#include "tools/save_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korl-demo-saves FOLDER\n";
    return 2;
  }
  try {
    const std::filesystem::path Folder = argv[1];
    std::filesystem::create_directories(Folder);
    for (const char* Name : {"slot0.sav", "slot1.sav", "slot2.sav", "slot3.sav", "slot4.sav"}) {
      std::filesystem::remove(Folder / Name);
    }
    TSaveImage Hall = CentralHallSave();
    Hall.Seed = 10;
    Hall.WriteTo(Folder / "slot0.sav");

    TSaveImage Surveillance = SurveillanceRoomSave();
    Surveillance.Seed = 12;
    Surveillance.WriteTo(Folder / "slot2.sav");

    TSaveImage Elsewhere;
    Elsewhere.RoomCodePrimary = 101;
    Elsewhere.RoomCodeSecondary = 7;
    Elsewhere.Seed = 13;
    Elsewhere.WriteTo(Folder / "slot3.sav");

    TSaveImage Stub;
    Stub.Length = 1000;
    Stub.Seed = 14;
    Stub.WriteTo(Folder / "slot4.sav");
  } catch (const std::exception& E) {
    std::cerr << "korl-demo-saves: " << E.what() << '\n';
    return 1;
  }
  return 0;
}
