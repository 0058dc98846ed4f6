// The error types the program raises. Every one of them reaches the user through the
// application's error box, which shows Message.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// Errors of a file stream.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// The file could not be opened, or not exclusively.
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The system refused a read.
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The system refused a write or a flush, or stored fewer bytes than asked.
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Another program changed, replaced or deleted the file after the stream opened it, so the
// stream wrote nothing to it.
class EFileChangedError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
