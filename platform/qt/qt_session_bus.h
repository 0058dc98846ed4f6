// Where no D-Bus session bus runs, none is started for the program: libdbus would start one
// of the X display's own (dbus-launch --autolaunch, with a file in ~/.dbus) the moment Qt asks
// for the session bus, which its accessibility bridge does at the first window shown, and that
// bus would go on after the program has ended. Where the bus lets the program in and does not
// answer (its process stopped or hung), Qt would wait there, and the window with it, for as
// long as anyone waits: the program goes on without the bus.
#pragma once

// To be called before the QApplication is made. Waits a second at most.
void UseOnlyASessionBusThatRuns();
