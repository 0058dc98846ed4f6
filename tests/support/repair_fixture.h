// A working folder with a scripted widget set behind the application: each test writes its
// slot files, runs a repair, and reads back the boxes and the bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/scripted/scripted_widget_set.h"
#include "tests/support/working_folder.h"
#include "tools/save_image.h"

class RepairTest : public testing::Test {
 protected:
  RepairTest() {
    auto Scripted = std::make_unique<TScriptedWidgetSet>();
    Boxes = Scripted.get();
    Application.UseWidgetSet(std::move(Scripted));
  }
  ~RepairTest() override { Application.UseWidgetSet(nullptr); }

  std::vector<unsigned char> Write(const std::string& Name, const TSaveImage& Image) {
    Image.WriteTo(Folder.Path() / Name);
    return Image.Bytes();
  }
  std::vector<unsigned char> Bytes(const std::string& Name) {
    return ReadWholeFile(Folder.Path() / Name);
  }

  static TRecordedBox Message(const std::string& Text) {
    return {.Kind = TRecordedBox::Message,
            .Caption = Application.Title,
            .Text = Text,
            .Flags = MB_OK,
            .Buttons = {"OK"}};
  }
  static TRecordedBox Question(const std::string& Text) {
    return {.Kind = TRecordedBox::Question,
            .Caption = "Swap Rooms",
            .Text = Text,
            .Flags = MB_YESNO,
            .Buttons = {"Yes", "No"}};
  }

  TWorkingFolder Folder;
  TScriptedWidgetSet* Boxes;
};

// Readable failures for recorded boxes.
inline void PrintTo(const TRecordedBox& Box, std::ostream* Out) {
  static const char* const Kinds[] = {"Message", "Question", "Error"};
  *Out << Kinds[Box.Kind] << "(\"" << Box.Text << "\", caption \"" << Box.Caption << "\", flags "
       << Box.Flags << ")";
}
