#include "window/Unit1.h"

#include "slots/save_repairs.h"
#include "slots/save_slot_file.h"

TForm1* Form1 = nullptr;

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
