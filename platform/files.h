// Files: the existence test and the exclusive read-write stream that a repair works through.
// The declarations are the same on every system; env_posix.cpp and env_windows.cpp realise them.
#pragma once

#include <cstdint>
#include <string>

// True when an entry of this name exists and is not a directory; false also when the entry
// cannot be examined.
bool FileExists(const std::string& FileName);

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

  // Stores all Count bytes, or raises EWriteError.
  int Write(const void* Buffer, int Count);

  // Forces what was written onto the disk; raises EWriteError when the system cannot.
  void Flush();

  // Length of the file in bytes. Anything that is not a regular file (a pipe, a device, a
  // socket) has no contents to edit in place and is reported as empty; it is never opened.
  std::int64_t Size() const;

  // The file's full path, as error messages name it.
  const std::string& FileName() const { return FullPath; }

 private:
  std::string FullPath;
  std::intptr_t Handle;  // the system's descriptor or handle; InvalidHandle when not opened
  static constexpr std::intptr_t InvalidHandle = -1;
};
