// Prints the window's controls in tab order, one a line: its kind ("button" or "list"), a tab,
// and the name a screen reader gives it (a button's caption, the list's accessible name). The
// accessibility test, in Python, reads what it expects from here rather than restating it.
#include <cstdio>

#include "platform/form_layout.h"
#include "window/Unit1_form.h"

int main() {
  for (const TControlDescription* Control : InTabOrder(Form1Description.Controls)) {
    const bool Button = Control->Kind == ckButton;
    const std::string_view Name = Button ? Control->Caption : Control->AccessibleName;
    std::printf("%s\t%.*s\n", Button ? "button" : "list", static_cast<int>(Name.size()),
                Name.data());
  }
  return 0;
}
