// The form description of TForm1: the window and its controls as data, in tab order. The one
// place of the window's size, positions and captions: the program builds its window from it,
// and so do the benchmark's floors, which include this alone of the program.
#pragma once

#include "platform/form_description.h"

extern const TFormDescription Form1Description;
