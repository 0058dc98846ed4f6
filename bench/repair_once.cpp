// Runs one repair on one slot file with every question answered Yes, with no window: the
// program whose system calls the I/O footprint counts.
// Usage: korl-repair-once fix|swap|doubleh FILE
#include <cstdio>
#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/scripted/scripted_widget_set.h"
#include "slots/save_repairs.h"

int main(int argc, char** argv) {
  const std::string Repair = argc == 3 ? argv[1] : "";
  void (*Run)(const std::string&) = Repair == "fix"       ? CentralHallFix
                                    : Repair == "swap"    ? CentralHallSwap
                                    : Repair == "doubleh" ? DoubleHFix
                                                          : nullptr;
  if (!Run) {
    std::fprintf(stderr, "usage: korl-repair-once fix|swap|doubleh FILE\n");
    return 2;
  }
  auto Boxes = std::make_unique<TScriptedWidgetSet>();
  Boxes->Answers = {IDYES};
  TScriptedWidgetSet& Shown = *Boxes;
  Application.UseWidgetSet(std::move(Boxes));
  try {
    Run(argv[2]);
  } catch (const Exception& Error) {
    std::fprintf(stderr, "%s\n", ErrorBoxText(Error.Message).c_str());
    return 1;
  }
  for (const auto& Box : Shown.Boxes) std::printf("%s\n", Box.Text.c_str());
  return 0;
}
