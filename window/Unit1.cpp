#include "window/Unit1.h"

#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"

TForm1* Form1 = nullptr;

namespace {

// The members of TForm1 that its description names, one a row (kept so from a fifth row on,
// where clang-format would pack them).
// clang-format off
constexpr TPublished<TForm1>::TFieldEntry Form1Fields[] = {
    {"Button1", &TForm1::Button1},
    {"ListBox1", &TForm1::ListBox1},
    {"Button3", &TForm1::Button3},
    {"Button2", &TForm1::Button2},
};

constexpr TPublished<TForm1>::TMethodEntry Form1Methods[] = {
    {"FormCreate", &TForm1::FormCreate},
    {"Button1Click", &TForm1::Button1Click},
    {"Button3Click", &TForm1::Button3Click},
    {"Button2Click", &TForm1::Button2Click},
};
// clang-format on

}  // namespace

const TPublished<TForm1> TFormResource<TForm1>::Published = {
    .Fields = Form1Fields,
    .Methods = Form1Methods,
};

void TForm1::FormCreate(TObject*) {
  for (const std::string& Name : FindSaveSlots()) ListBox1->Items.Add(Name);
}

void TForm1::Button1Click(TObject*) {
  if (ListBox1->ItemIndex < 0) return;
  CentralHallFix(ListBox1->Items[ListBox1->ItemIndex]);
}

void TForm1::Button2Click(TObject*) {
  if (ListBox1->ItemIndex < 0) return;
  CentralHallSwap(ListBox1->Items[ListBox1->ItemIndex]);
}

void TForm1::Button3Click(TObject*) {
  if (ListBox1->ItemIndex < 0) return;
  DoubleHFix(ListBox1->Items[ListBox1->ItemIndex]);
}
