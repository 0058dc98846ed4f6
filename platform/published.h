// The members of a form class that its description refers to by name, the way a form loader
// finds published fields and methods. Each form declares a TFormResource<TheForm>
// specialisation with its description and these members.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/forms.h"

template <class TFormClass>
struct TPublished {
  using TField = std::variant<TButton * TFormClass::*, TListBox * TFormClass::*>;
  struct TFieldEntry {
    std::string_view Name;
    TField Member;
  };
  struct TMethodEntry {
    std::string_view Name;
    void (TFormClass::*Method)(TObject* Sender);
  };
  std::span<const TFieldEntry> Fields;
  std::span<const TMethodEntry> Methods;
};

template <class TFormClass>
struct TFormResource;

template <class TFormClass>
TFormBindings BindPublished(TFormClass& Form, const TPublished<TFormClass>& Published) {
  TFormBindings Bindings;
  Bindings.SetField = [&Form, &Published](TComponent& Control) {
    for (const auto& Entry : Published.Fields) {
      if (Entry.Name != Control.Name) continue;
      const bool Bound = std::visit(
          [&](auto Member) {
            using TTarget = std::remove_pointer_t<std::remove_reference_t<decltype(Form.*Member)>>;
            auto* Typed = dynamic_cast<TTarget*>(&Control);
            if (Typed) Form.*Member = Typed;
            return Typed != nullptr;
          },
          Entry.Member);
      if (Bound) return;
    }
    throw std::logic_error("Form description names an unpublished control: " + Control.Name);
  };
  Bindings.Method = [&Form, &Published](std::string_view Name) -> TNotifyEvent {
    for (const auto& Entry : Published.Methods) {
      if (Entry.Name == Name) {
        return [&Form, Method = Entry.Method](TObject* Sender) { (Form.*Method)(Sender); };
      }
    }
    throw std::logic_error("Form description names an unpublished handler: " + std::string(Name));
  };
  return Bindings;
}
