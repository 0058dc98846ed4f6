// What the portable POSIX stream needs of the system beyond POSIX, realised once per system
// (platform/linux/ for Linux). POSIX locks are advisory: a program that does not lock, such as
// a game under Wine holding its save, is not seen by them. So the stream asks the system for a
// watch on the open file that sees every other open of it, and for a hold that keeps one edit
// from being cut in two from outside. A system without such a means realises the watch as
// always unavailable and the hold as nothing: the lock then stands alone, and the checks of
// identity, length and times before the writes still see what another program changed.
#pragma once

#include <memory>

enum class TWatchStart {
  Watching,     // every other open of the file from now on is seen
  Unavailable,  // not here (another owner's file, a file system without the means)
  InUse,        // another descriptor has the file open right now
};

enum class TWatchCheck {
  AloneThroughout,  // nobody else has had the file open since the watch started
  AloneFromNow,     // someone had it open and has closed it; watched again from now on
  Unwatched,        // there is no watch: opens are not seen
  OpenElsewhere,    // someone has the file open now
};

// Readies the process for watches and holds, once at its start, before any other thread.
void PrepareFileWatch() noexcept;

// One open file's watch; it ends when the file is closed.
class TFileWatch {
 public:
  explicit TFileWatch(int Fd) : Fd(Fd) {}

  TWatchStart Start();

  // Just before an edit, with a TEditHold in place: who has had the file since Start. From
  // AloneThroughout and AloneFromNow on, an open by anyone else waits until the hold ends.
  TWatchCheck Check();

 private:
  const int Fd;
  bool Watching = false;
};

// While it lives, what would cut an edit in two from outside is held back: another program's
// open of a watched file, a request to end the program. Its end delivers them.
class TEditHold {
 public:
  TEditHold();
  ~TEditHold();
  TEditHold(const TEditHold&) = delete;
  TEditHold& operator=(const TEditHold&) = delete;

 private:
  struct THeld;
  std::unique_ptr<THeld> Held;
};
