// The window on a German desktop: the box buttons in Qt's own German words, as a Windows box
// has them in the user's language; every text of the program itself just as it is in English.
#include <stdlib.h>

#include "platform/application.h"
#include "tests/platform/qt/window_fixture.h"
#include "tests/support/held_open.h"
#include "tools/save_image.h"
#include "window/Unit1.h"

namespace {

// Before Qt first reads the locale, which it does once per process. The locale need not be
// generated on this machine: Qt takes the language from the environment itself.
const bool GermanDesktop = [] {
  for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(Name);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  return true;
}();

const std::string HallQuestion = "Save game is in Central Hall, place in Surveillance Room?";

TEST_F(WindowTest, BoxButtonsAreInTheDesktopsLanguageAndTheProgramsTextsAreNot) {
  ASSERT_TRUE(GermanDesktop);
  CentralHallSave().WriteTo(Folder.Path() / "slot0.sav");
  SurveillanceRoomSave().WriteTo(Folder.Path() / "slot2.sav");
  CreateWindow();
  WhileRunning([&] {
    ClickRow(0);
    {
      TBoxAnswerer Boxes({PressButton("Nein")});
      Click("Button2");
      ASSERT_EQ(Boxes.Seen.size(), 1u);
      EXPECT_EQ(Boxes.Seen[0].Caption, "Swap Rooms");
      EXPECT_EQ(Boxes.Seen[0].Text, HallQuestion);
      EXPECT_EQ(Boxes.Seen[0].Buttons, (std::vector<std::string>{"Ja", "Nein"}));
      EXPECT_EQ(Boxes.Seen[0].DefaultButton, "Ja");
    }
    EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), CentralHallSave().Bytes());
    {
      TBoxAnswerer Boxes({PressButton("Ja"), PressButton("OK")});
      Click("Button2");
      ASSERT_EQ(Boxes.Seen.size(), 2u);
      EXPECT_EQ(Boxes.Seen[1].Caption, Application.Title);
      EXPECT_EQ(Boxes.Seen[1].Text, "Player moved");
      EXPECT_EQ(Boxes.Seen[1].Buttons, std::vector<std::string>{"OK"});
    }
    EXPECT_EQ(ReadWholeFile(Folder.Path() / "slot0.sav"), SurveillanceRoomSave().Bytes());

    ClickRow(1);
    THeldOpen Game(Folder.FullPath("slot2.sav"), THold::Plain);
    TBoxAnswerer Boxes({PressButton("OK")});
    Click("Button3");
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Boxes.Seen[0].Text, "Cannot open file \"" + Folder.FullPath("slot2.sav") +
                                      "\". The process cannot access the file because it is "
                                      "being used by another process.");
    EXPECT_EQ(Boxes.Seen[0].Buttons, std::vector<std::string>{"OK"});
  });
}

}  // namespace
