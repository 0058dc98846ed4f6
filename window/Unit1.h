// The repair window: a list of the slot files found at start and one button per repair.
#pragma once

#include "platform/forms.h"
#include "platform/published.h"
#include "window/Unit1_form.h"

class TForm1 : public TForm {
 public:  // published: the form description binds these by name
  TButton* Button1 = nullptr;
  TListBox* ListBox1 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button2 = nullptr;
  void FormCreate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  explicit TForm1(TComponent* Owner) : TForm(Owner) {}
};

extern TForm1* Form1;

template <>
struct TFormResource<TForm1> {
  static constexpr const TFormDescription& Description = Form1Description;
  static const TPublished<TForm1> Published;
};
