// The program entry.
#include "platform/application.h"
#include "window/Unit1.h"

int main() {
  Application.Initialize();
  Application.CreateForm(Form1);
  Application.Run();
  return Application.ExitCode;
}
