#include "platform/forms.h"

#include <stdexcept>

TForm::~TForm() = default;

void TForm::Load(const TFormDescription& Description, const TFormBindings& Bindings,
                 TWidgetSet& Widgets, TErrorSink ErrorHandler) {
  Name = std::string(Description.Name);
  HandleError = std::move(ErrorHandler);
  FormPeer = Widgets.CreateForm(
      Description, [this](std::string_view ButtonName) { Click(ButtonName); }, HandleError);
  for (const TControlDescription& Control : Description.Controls) {
    std::unique_ptr<TComponent> Component = MakeControl(Control, Bindings);
    Component->Name = std::string(Control.Name);
    Bindings.SetField(*Component);
    Controls.push_back(std::move(Component));
  }
  if (!Description.OnCreate.empty()) OnCreate = Bindings.Method(Description.OnCreate);
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    HandleError();
  }
}

// One case per kind of control, without a default: a kind added to the description is a
// compile error here until the form can make it.
std::unique_ptr<TComponent> TForm::MakeControl(const TControlDescription& Control,
                                               const TFormBindings& Bindings) {
  switch (Control.Kind) {
    case ckButton: {
      auto Button = std::make_unique<TButton>(this);
      if (!Control.OnClick.empty()) Button->OnClick = Bindings.Method(Control.OnClick);
      return Button;
    }
    case ckListBox:
      return std::make_unique<TListBox>(this, FormPeer->ListBox(Control.Name));
  }
  throw std::logic_error("No such kind of control: " + std::to_string(Control.Kind));
}

// The event boundary: nothing the program raises may unwind into the toolkit's loop.
void TForm::Click(std::string_view ButtonName) noexcept {
  try {
    for (const auto& Control : Controls) {
      if (Control->Name != ButtonName) continue;
      if (auto* Button = dynamic_cast<TButton*>(Control.get()); Button && Button->OnClick) {
        Button->OnClick(Button);
      }
      return;
    }
  } catch (...) {
    HandleError();
  }
}
