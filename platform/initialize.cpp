// Kept apart from application.cpp so that programs which bring their own widget set (the
// tests) do not need a toolkit linked in.
#include "platform/application.h"
#include "platform/files.h"
#include "platform/widget_set.h"

void TApplication::Initialize() {
  ExitCode = 0;
  PrepareFileStreams();  // before the toolkit starts threads of its own, which inherit from here
  try {
    UseWidgetSet(nullptr);  // a toolkit may allow one instance at a time: free the old one first
    UseWidgetSet(CreateDefaultWidgetSet());
  } catch (...) {
    ReportStartError();
  }
}
