// Components, controls and forms as the program's code sees them. Each control forwards to
// the native peer that the widget set built for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components.h"
#include "platform/form_description.h"
#include "platform/widget_set.h"

class TButton : public TComponent {
 public:
  using TComponent::TComponent;
  TNotifyEvent OnClick;
};

// The items of a list box.
class TListBoxItems {
 public:
  explicit TListBoxItems(TListBoxPeer& Peer) : Peer(Peer) {}
  void Add(const std::string& Item) { Peer.Add(Item); }
  std::string operator[](int Index) const { return Peer.Item(Index); }
  int Count() const { return Peer.Count(); }

 private:
  TListBoxPeer& Peer;
};

// The selected index of a list box, read from and written to the native control.
class TItemIndexProperty {
 public:
  explicit TItemIndexProperty(TListBoxPeer& Peer) : Peer(Peer) {}
  operator int() const { return Peer.ItemIndex(); }
  TItemIndexProperty& operator=(int Index) {
    Peer.SetItemIndex(Index);
    return *this;
  }

 private:
  TListBoxPeer& Peer;
};

class TListBox : public TComponent {
 public:
  TListBox(TComponent* Owner, TListBoxPeer& Peer)
      : TComponent(Owner), Items(Peer), ItemIndex(Peer) {}
  TListBoxItems Items;
  TItemIndexProperty ItemIndex;  // -1 while nothing is selected
};

// How a form's loader reaches the members of the concrete form class.
struct TFormBindings {
  std::function<void(TComponent& Control)> SetField;  // by Control.Name
  std::function<TNotifyEvent(std::string_view MethodName)> Method;
};

class TForm : public TComponent {
 public:
  using TComponent::TComponent;
  ~TForm() override;

  TNotifyEvent OnCreate;

  // Builds the native window with Widgets from its description, binds controls and handlers,
  // then raises OnCreate. An error that escapes OnCreate or a click handler goes to
  // ErrorHandler, called inside a catch block. Called once, by the application.
  void Load(const TFormDescription& Description, const TFormBindings& Bindings, TWidgetSet& Widgets,
            TErrorSink ErrorHandler);

  TFormPeer& Peer() { return *FormPeer; }

 private:
  void Click(std::string_view ButtonName) noexcept;
  std::unique_ptr<TComponent> MakeControl(const TControlDescription& Control,
                                          const TFormBindings& Bindings);

  TErrorSink HandleError;
  std::unique_ptr<TFormPeer> FormPeer;
  std::vector<std::unique_ptr<TComponent>> Controls;  // destroyed before their peers
};
