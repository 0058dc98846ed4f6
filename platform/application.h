// The application object: it owns the widget set and the forms, runs the message loop, and
// shows every error that escapes an event handler.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components.h"

// Declared over the root classes alone, so that code which only shows a box (the repairs) does
// not reach the forms or the toolkit's seam: platform/forms.h, platform/widget_set.h and, for
// CreateForm, platform/published.h define what is only named here.
class TForm;
struct TFormBindings;
struct TFormDescription;
template <class TFormClass>
struct TFormResource;
class TWidgetSet;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // The caption of every box without a caption of its own.
  std::string Title;

  // Brings up the toolkit this program is linked with.
  void Initialize();

  // Builds a form from its resource and raises its OnCreate; the first form becomes the main
  // form. Reference points at the form before OnCreate runs.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference);

  // Shows the main form and runs the message loop until it is closed, then frees the forms
  // and the toolkit.
  void Run();

  // What the program ends with: 1 once the start has failed. An error raised while the toolkit
  // is brought up or a form is built is told once, in the error box where the toolkit is up
  // and as one line on standard error where no box can be shown; then no form is built or
  // shown.
  int ExitCode = 0;

  // A modal system message box owned by the main window; returns the button pressed.
  int MessageBox(const std::string& Text, const std::string& Caption, int Flags);

  // The default handler for an error that escaped an event handler: call it inside a catch
  // block. Shows the error's message in the error box; never throws.
  void HandleException() noexcept;

  // Replaces the toolkit (tests use a scripted one).
  void UseWidgetSet(std::unique_ptr<TWidgetSet> WidgetSet);
  TWidgetSet& WidgetSet();

  TForm* MainForm = nullptr;

 private:
  void AddForm(std::unique_ptr<TForm> Form, const TFormDescription& Description,
               const TFormBindings& Bindings);
  // Tells the error being handled, the start's way (see ExitCode). Call it inside a catch
  // block; never throws.
  void ReportStartError() noexcept;

  std::unique_ptr<TWidgetSet> Widgets;
  std::vector<std::unique_ptr<TForm>> Forms;  // destroyed before the widget set
};

extern TApplication Application;

// The default title: the program file's name without its folder, cut at its first full stop,
// every character after the first in lower case ("KorlFix.exe" gives "Korlfix").
std::string TitleFromProgramFile(std::string_view ProgramFile);

// The text the error box shows for an error message: a full stop is added when the last
// character sorts after the full stop.
std::string ErrorBoxText(std::string Message);

// BindPublished and the form's TFormResource come with the form class's own header, which
// includes platform/published.h.
template <class TFormClass>
void TApplication::CreateForm(TFormClass*& Reference) {
  auto Form = std::make_unique<TFormClass>(this);
  Reference = Form.get();
  const auto Bindings = BindPublished(*Form, TFormResource<TFormClass>::Published);
  AddForm(std::move(Form), TFormResource<TFormClass>::Description, Bindings);
}
