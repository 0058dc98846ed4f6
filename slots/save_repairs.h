// The three repairs. Each takes a slot name, edits that slot file in place and tells the user
// the outcome. A file that has gone since the list was filled is passed over in silence;
// every refusal and failure is raised, with the save left as it was wherever it can be.
#pragma once

#include <string>

// Advances CentralHallState from 1 to 2 and clears bits 3, 4 and 8 of CentralHallFlags.
void CentralHallFix(const std::string& Name);

// Moves the player between the Central Hall and the Surveillance Room, if the user agrees.
void CentralHallSwap(const std::string& Name);

// Sets DoubleHState to zero, in a save that stands in the Surveillance Room only.
void DoubleHFix(const std::string& Name);
