// The seam between the toolkit-neutral forms and one desktop toolkit: a widget set builds
// native windows from form descriptions, runs the message loop and shows the modal boxes.
// Each realisation (Qt, Win32, the scripted one for tests) implements this once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/form_description.h"

class TListBoxPeer {
 public:
  virtual ~TListBoxPeer() = default;
  virtual void Add(const std::string& Item) = 0;
  virtual std::string Item(int Index) const = 0;
  virtual int Count() const = 0;
  virtual int ItemIndex() const = 0;  // -1 while nothing is selected
  virtual void SetItemIndex(int Index) = 0;
};

class TFormPeer {
 public:
  virtual ~TFormPeer() = default;
  virtual TListBoxPeer& ListBox(std::string_view Name) = 0;
};

// What a box says: the caption in its title bar and its text. Both are strings, so they travel
// together, built with their names ({.Caption = Title, .Text = Message}), where two strings
// side by side could be swapped without a word from the compiler.
struct TBoxText {
  std::string Caption;
  std::string Text;
};

// How a native window reports a button click back to its form. It never throws.
using TClickSink = std::function<void(std::string_view ButtonName)>;

// What a native window calls, inside a catch block, for an error it met while handling a
// message, so that nothing unwinds into the system's code: the application's error handler,
// handed in by the form. It never throws.
using TErrorSink = std::function<void()>;

class TWidgetSet {
 public:
  virtual ~TWidgetSet() = default;

  // Builds the window and its controls, in the described tab order, without showing it.
  virtual std::unique_ptr<TFormPeer> CreateForm(const TFormDescription& Description,
                                                TClickSink Click, TErrorSink HandleError) = 0;

  // Shows the main form and runs the message loop until the main form is closed.
  virtual void Run(TFormPeer& MainForm) = 0;

  // Modal: no icon, one OK button.
  virtual void ShowMessage(const TBoxText& Box) = 0;
  // Modal; Flags and the result as the system message box has them (MB_YESNO, IDYES, ...).
  virtual int MessageBox(const TBoxText& Box, int Flags) = 0;
  // Modal: stop icon, one OK button.
  virtual void ShowError(const TBoxText& Box) = 0;
};

// The widget set of the toolkit this program is linked with.
std::unique_ptr<TWidgetSet> CreateDefaultWidgetSet();
