// Runs one repair on one slot file with every question answered Yes, with no window: the
// program whose system calls the I/O footprint counts. With --list it prints each repair of
// the table instead, with the fewest bytes it can read and write on a save it changes.
// Usage: korl-repair-once REPAIR FILE   (REPAIR as the table of repairs names it)
//        korl-repair-once --list        (lines "REPAIR BYTES_READ BYTES_WRITTEN")
#include <cstdio>
#include <memory>
#include <numeric>
#include <span>
#include <string>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/scripted/scripted_widget_set.h"
#include "slots/save_repairs.h"

namespace {

int Bytes(std::span<const TFieldExtent> Fields) {
  return std::accumulate(Fields.begin(), Fields.end(), 0,
                         [](int Sum, const TFieldExtent& Field) { return Sum + Field.Width; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const TRepair& Repair : Repairs) {
      std::printf("%s %d %d\n", std::string(Repair.Name).c_str(), Bytes(Repair.Reads),
                  Bytes(Repair.Writes));
    }
    return 0;
  }
  const TRepair* Chosen = nullptr;
  for (const TRepair& Repair : Repairs) {
    if (argc == 3 && Repair.Name == argv[1]) Chosen = &Repair;
  }
  if (!Chosen) {
    std::fprintf(stderr, "usage: korl-repair-once REPAIR FILE | --list\n");
    return 2;
  }
  auto Boxes = std::make_unique<TScriptedWidgetSet>();
  Boxes->Answers = {IDYES};
  TScriptedWidgetSet& Shown = *Boxes;
  Application.UseWidgetSet(std::move(Boxes));
  try {
    Chosen->Run(argv[2]);
  } catch (const Exception& Error) {
    std::fprintf(stderr, "%s\n", ErrorBoxText(Error.Message).c_str());
    return 1;
  }
  for (const auto& Box : Shown.Boxes) std::printf("%s\n", Box.Text.c_str());
  return 0;
}
