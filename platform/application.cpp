#include "platform/application.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/program_file.h"
#include "platform/widget_set.h"

TApplication Application;

TApplication::TApplication()
    : TComponent(nullptr), Title(TitleFromProgramFile(ProgramFilePath())) {}

TApplication::~TApplication() {
  Forms.clear();
  MainForm = nullptr;
}

void TApplication::UseWidgetSet(std::unique_ptr<TWidgetSet> WidgetSet) {
  Forms.clear();
  MainForm = nullptr;
  Widgets = std::move(WidgetSet);
}

TWidgetSet& TApplication::WidgetSet() {
  if (!Widgets) throw std::logic_error("The application has no widget set: call Initialize first");
  return *Widgets;
}

void TApplication::AddForm(std::unique_ptr<TForm> Form, const TFormDescription& Description,
                           const TFormBindings& Bindings) {
  TForm& Added = *Form;
  Forms.push_back(std::move(Form));
  if (!MainForm) MainForm = &Added;
  if (ExitCode != 0) return;  // the start has failed already, and said so
  // Before the message loop there is no event boundary to catch what building the window
  // raises: it ends here.
  try {
    Added.Load(Description, Bindings, WidgetSet(), [this] { HandleException(); });
  } catch (...) {
    ReportStartError();
  }
}

void TApplication::Run() {
  if (MainForm && ExitCode == 0) WidgetSet().Run(MainForm->Peer());
  Forms.clear();
  MainForm = nullptr;
  Widgets.reset();
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  return WidgetSet().MessageBox({.Caption = Caption, .Text = Text}, Flags);
}

namespace {

// The message of the error being handled; call it inside a catch block.
std::string CurrentErrorMessage() noexcept {
  try {
    throw;
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "An unknown error occurred";
  }
}

}  // namespace

void TApplication::HandleException() noexcept {
  const std::string Message = CurrentErrorMessage();
  try {
    WidgetSet().ShowError({.Caption = Title, .Text = ErrorBoxText(Message)});
  } catch (...) {
    // Nothing is left to tell the user with; the window must go on working all the same.
  }
}

void TApplication::ReportStartError() noexcept {
  ExitCode = 1;
  const std::string Message = CurrentErrorMessage();
  if (Widgets) {
    try {
      Widgets->ShowError({.Caption = Title, .Text = ErrorBoxText(Message)});
      return;
    } catch (...) {
      // No box after all: the line below says it.
    }
  }
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), Message.c_str());
}

void ShowMessage(const std::string& Text) {
  Application.WidgetSet().ShowMessage({.Caption = Application.Title, .Text = Text});
}

std::string TitleFromProgramFile(std::string_view ProgramFile) {
  const auto Slash = ProgramFile.find_last_of("/\\");
  if (Slash != std::string_view::npos) ProgramFile.remove_prefix(Slash + 1);
  ProgramFile = ProgramFile.substr(0, ProgramFile.find('.'));
  // The first character whole: its lead byte and the continuation bytes after it.
  std::size_t First = ProgramFile.empty() ? 0 : 1;
  while (First < ProgramFile.size() && First < 4 &&
         (static_cast<unsigned char>(ProgramFile[First]) & 0xC0) == 0x80) {
    ++First;
  }
  return std::string(ProgramFile.substr(0, First)) + AnsiLowerCase(ProgramFile.substr(First));
}

std::string ErrorBoxText(std::string Message) {
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') Message += '.';
  return Message;
}
