// Files: the existence test and the exclusive read-write stream that a repair works through.
// The declarations are the same on every system; posix/env_posix.cpp and win32/env_windows.cpp
// realise them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// True when an entry of this name exists and is not a directory; false also when the entry
// cannot be examined.
bool FileExists(const std::string& FileName);

// Readies the process for the streams, whatever it inherited from the program that started it
// (on Linux: the signals they rely on, which that program may have blocked). Call it once at
// the start, before any other thread is started.
void PrepareFileStreams() noexcept;

// An existing file opened for reading and writing together and shared with no one: while the
// stream lives, no other process (nor another stream in this one) can open the file, and the
// constructor raises EFOpenError if someone else already holds it open. The file is never
// created. It is closed when the stream is destroyed.
class TFileStream {
 public:
  explicit TFileStream(const std::string& FileName);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Absolute offset of the next Read or Write; each advances it by the bytes transferred.
  std::int64_t Position = 0;

  // Reads up to Count bytes; returns fewer only at the end of the file. A read the system
  // refuses raises EReadError.
  int Read(void* Buffer, int Count);

  // Stores all Count bytes, or raises EWriteError with Position past the bytes that were stored
  // before the failure, so that the caller knows what reached the file.
  int Write(const void* Buffer, int Count);

  // Forces what was written onto the disk; raises EWriteError when the system cannot.
  void Flush();

  // Length of the file in bytes: as opened, grown by the stream's own writes. Anything that is not
  // a regular file (a pipe, a device, a socket) has no contents to edit in place and is reported as
  // empty; it is never opened.
  std::int64_t Size() const;

  // The file's full path, as error messages name it.
  const std::string& FileName() const { return FullPath; }

 private:
  friend class TEditSection;
  bool BeginEdit(std::int64_t End);
  void EndEdit() noexcept;

  struct TOpenFile;  // the system's side: handle, identity, lease; null when not opened
  std::string FullPath;
  std::unique_ptr<TOpenFile> File;
};

// The writes and the flush of one edit, made as one. It begins by checking, at one moment,
// that the file is still the one the stream opened, held by the stream alone from now on, as
// long as it was, with its modification time as it was, and still reaching End; if not, it
// raises EFileChangedError and nothing may be written. While it
// lives, whatever would interrupt the edit from outside (another program claiming the file, a
// request to end the program) is held back, and it is delivered when the section ends, so the edit
// is never left half made. End it as soon as the flush is done: nothing that waits for the user
// belongs inside.
class TEditSection {
 public:
  TEditSection(TFileStream& Stream, std::int64_t End)
      : Stream(Stream), Alone(Stream.BeginEdit(End)) {}
  ~TEditSection() { Stream.EndEdit(); }
  TEditSection(const TEditSection&) = delete;
  TEditSection& operator=(const TEditSection&) = delete;

  // True when nobody else can have opened the file since the stream did and its times are as
  // the stream left them. Otherwise someone may have had it and left it as long as it was and
  // its modification time as it was (a chmod, a link, a read; or a write within one tick of the
  // file's clock, or one that put that time back): the caller compares what it read. A moved
  // modification time has already refused the edit.
  bool HeldAloneThroughout() const { return Alone; }

 private:
  TFileStream& Stream;
  const bool Alone;
};
