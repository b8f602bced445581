// Exception classes of the run-time layer: one root with a message text.
#pragma once
#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// A text that does not convert to a number, a date or another typed value.
class EConvertError : public Exception { using Exception::Exception; };
// Assignment between objects of unrelated kinds.
class EAssignError : public Exception { using Exception::Exception; };
// An index outside a list.
class EListError : public Exception { using Exception::Exception; };

class EStreamError : public Exception { using Exception::Exception; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };

// Clean-up in a catch block, before the failure is rethrown: an error of the clean-up itself is
// dropped, so that the failure that ended the work is the one reported.
template <class F>
void CleanUpAfterFailure(F&& cleanUp) noexcept {
  try {
    cleanUp();
  } catch (...) {
  }
}
