// The roots of the class tree: TObject, and TComponent, which knows the component that owns it.
// Apart from the forms, so that the application object can be declared without them.
#pragma once

#include <functional>
#include <string>

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner) : Owner(Owner) {}
  TComponent* const Owner;
  std::string Name;
};
