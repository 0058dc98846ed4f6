// korlfix's window icon, built in as pixels (the program's resource :/korlfix/window/), given
// to every window once the first has drawn its first frame. The benchmark's Qt floors set it
// the same way, so that their starts differ from korlfix's only in what their windows hold.
#pragma once

class QApplication;

void GiveTheProgramsIconAfterTheFirstFrame(QApplication& App);
