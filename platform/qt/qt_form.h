// A described form realised as a Qt window with its push buttons and list boxes.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/widget_set.h"

class QListWidget;
class QWidget;

class TQtListBoxPeer : public TListBoxPeer {
 public:
  explicit TQtListBoxPeer(QListWidget& List) : List(List) {}
  void Add(const std::string& Item) override;
  std::string Item(int Index) const override;
  int Count() const override;
  int ItemIndex() const override;  // the selected row, not the row that merely has the focus
  void SetItemIndex(int Index) override;

  QListWidget& List;
};

class TQtFormPeer : public TFormPeer {
 public:
  TQtFormPeer(const TFormDescription& Description, TClickSink Click);
  ~TQtFormPeer() override;

  TListBoxPeer& ListBox(std::string_view Name) override;

  // Shows the window at its designed place, or as near to it as the screen allows.
  void Show();

  QWidget& Window() { return *Widget; }

 private:
  // Sizes the window and places the controls for text Scale times the designed height.
  void LayOut(double Scale);

  const TFormDescription& Description;  // static data: it outlives every form
  std::vector<std::pair<const TControlDescription*, QWidget*>> Controls;
  std::unique_ptr<QWidget> Widget;
  std::vector<std::unique_ptr<TQtListBoxPeer>> ListBoxes;
};
