// Modal boxes the way the system message box shows them: a text, an optional icon, the
// buttons that the flags name, and the pressed button as the answer.
#pragma once

#include "platform/widget_set.h"

class QWidget;

// Shows the box application-modal and returns the pressed button (IDOK, IDYES, IDNO). Flags
// are MB_OK or MB_YESNO, optionally with MB_ICONSTOP. With an owner the box belongs to it and
// stands over it; without one it stands in the middle of the screen. A box without a button
// that means "cancel" (Yes/No) can only be answered: Escape and the close command do nothing.
int ShowModalBox(QWidget* Owner, const TBoxText& Shown, int Flags);
