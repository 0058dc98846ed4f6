// The table of repairs, its cases and the window agree: every repair of Repairs has its cases,
// among them a save it changes, and one button of TForm1, whose published handler runs it, in
// the table's order from the top, with the caption its row gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/scripted/scripted_widget_set.h"
#include "slots/save_repairs.h"
#include "tests/support/form1_buttons.h"
#include "tests/support/repair_cases.h"
#include "tests/support/repair_fixture.h"
#include "tests/support/working_folder.h"
#include "window/Unit1.h"

namespace {

// A list box that is only its items and its selection.
class TListBoxData : public TListBoxPeer {
 public:
  void Add(const std::string& Item) override { Items.push_back(Item); }
  std::string Item(int Index) const override { return Items.at(static_cast<std::size_t>(Index)); }
  int Count() const override { return static_cast<int>(Items.size()); }
  int ItemIndex() const override { return Index; }
  void SetItemIndex(int Index) override { this->Index = Index < Count() ? Index : -1; }

 private:
  std::vector<std::string> Items;
  int Index = -1;
};

class TListOnlyForm : public TFormPeer {
 public:
  explicit TListOnlyForm(TListBoxPeer& List) : List(List) {}
  TListBoxPeer& ListBox(std::string_view) override { return List; }

 private:
  TListBoxPeer& List;
};

// Scripted boxes, and a window without pixels: its one list, and the clicks of its buttons.
class TWindowlessWidgetSet : public TScriptedWidgetSet {
 public:
  std::unique_ptr<TFormPeer> CreateForm(const TFormDescription&, TClickSink Click,
                                        TErrorSink) override {
    this->Click = std::move(Click);
    return std::make_unique<TListOnlyForm>(List);
  }

  TClickSink Click;

 private:
  TListBoxData List;
};

// What a run did to the slot file and which boxes it brought up.
struct TOutcome {
  std::vector<unsigned char> Bytes;
  std::vector<TRecordedBox> Boxes;
  bool operator==(const TOutcome&) const = default;
};

class RepairTableTest : public testing::Test {
 protected:
  RepairTableTest() {
    auto Owned = std::make_unique<TWindowlessWidgetSet>();
    Widgets = Owned.get();
    Application.UseWidgetSet(std::move(Owned));
  }
  ~RepairTableTest() override {
    Application.UseWidgetSet(nullptr);
    Form1 = nullptr;
  }

  // Runs Run on Save in slot0.sav, every question answered Yes.
  template <class TRun>
  TOutcome OutcomeOf(const TSaveImage& Save, TRun Run) {
    Save.WriteTo(Folder.Path() / "slot0.sav");
    Widgets->Boxes.clear();
    Widgets->Answers = {IDYES, IDYES};
    Run();
    return {ReadWholeFile(Folder.Path() / "slot0.sav"), Widgets->Boxes};
  }

  TWorkingFolder Folder;
  TWindowlessWidgetSet* Widgets;
};

// Every repair of the table has its cases, one of them a save it changes, and its expectation
// for the fuzzer (tests/support/repair_cases.h).
TEST_F(RepairTableTest, EveryRepairHasItsCasesASaveItChangesAndItsExpectation) {
  for (const TRepair& Repair : Repairs) {
    EXPECT_NE(ChangingCaseOf(Repair), nullptr)
        << "no case in which " << Repair.Name << " changes its save";
    EXPECT_NE(ModelOf(Repair.Name), nullptr) << "no expectation for " << Repair.Name;
  }
  for (const TRepairModel& Model : RepairModels) {
    EXPECT_NE(RepairNamed(Model.Repair), nullptr) << Model.Repair;
  }
}

TEST_F(RepairTableTest, EveryRepairHasOneButtonThatRunsItInTheTablesOrderFromTheTop) {
  TSaveImage().WriteTo(Folder.Path() / "slot0.sav");
  Application.CreateForm(Form1);  // an unpublished handler or control raises here
  ASSERT_EQ(Application.ExitCode, 0);
  ASSERT_EQ(Form1->ListBox1->Items.Count(), 1);

  const std::vector<const TControlDescription*> Buttons = ButtonsFromTheTop();
  ASSERT_EQ(Buttons.size(), std::size(Repairs)) << "one button for each repair of Repairs";

  for (std::size_t i = 0; i < std::size(Repairs); ++i) {
    const TRepair& Repair = Repairs[i];
    SCOPED_TRACE(std::string(Repair.Name));
    // Each button on the save this repair changes: one of them does what the repair does.
    const TSaveImage Save = SaveItChanges(Repair);
    std::vector<TOutcome> Clicked;
    for (const TControlDescription* Button : Buttons) {
      Clicked.push_back(OutcomeOf(Save, [&] {
        Form1->ListBox1->ItemIndex = 0;
        Widgets->Click(Button->Name);
      }));
    }
    const TOutcome Untouched = OutcomeOf(Save, [] {});
    const TOutcome Ran = OutcomeOf(Save, [&] { Repair.Run("slot0.sav"); });
    EXPECT_NE(Ran.Bytes, Untouched.Bytes)
        << "its first case that changes the save (tests/support/repair_cases.h) must change it";
    EXPECT_EQ(std::count(Clicked.begin(), Clicked.end(), Ran), 1)
        << "one button whose click does what the repair does";
    EXPECT_EQ(Clicked[i], Ran) << "the button at its place from the top: " << Buttons[i]->Name
                               << ", \"" << Buttons[i]->Caption << "\"";
    EXPECT_EQ(Buttons[i]->Caption, Repair.Button)
        << "its button's caption, in window/Unit1_form.cpp and in its row of Repairs "
           "(slots/save_repairs.h), from which the players' texts are made";
  }
}

}  // namespace
