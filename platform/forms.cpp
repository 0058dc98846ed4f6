#include "platform/forms.h"

#include "platform/application.h"

TForm::~TForm() = default;

void TForm::Load(const TFormDescription& Description, const TFormBindings& Bindings) {
  Name = std::string(Description.Name);
  FormPeer = Application.WidgetSet().CreateForm(
      Description, [this](std::string_view ButtonName) { Click(ButtonName); });
  for (const TControlDescription& Control : Description.Controls) {
    std::unique_ptr<TComponent> Component;
    if (Control.Kind == ckButton) {
      auto Button = std::make_unique<TButton>(this);
      if (!Control.OnClick.empty()) Button->OnClick = Bindings.Method(Control.OnClick);
      Component = std::move(Button);
    } else {
      Component = std::make_unique<TListBox>(this, FormPeer->ListBox(Control.Name));
    }
    Component->Name = std::string(Control.Name);
    Bindings.SetField(*Component);
    Controls.push_back(std::move(Component));
  }
  if (!Description.OnCreate.empty()) OnCreate = Bindings.Method(Description.OnCreate);
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    Application.HandleException();
  }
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
    Application.HandleException();
  }
}
