#pragma once
// The exception hierarchy of the run-time. Every exception the system raises derives from
// `Exception` and carries a message (UTF-8).
#include <stdexcept>
#include <string>

namespace kx {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

#define KX_DECLARE_EXCEPTION(Name, Base)                      \
  class Name : public Base {                                  \
   public:                                                    \
    using Base::Base;                                         \
  };

KX_DECLARE_EXCEPTION(EAbort, Exception)
KX_DECLARE_EXCEPTION(EStreamError, Exception)
KX_DECLARE_EXCEPTION(EReadError, EStreamError)
KX_DECLARE_EXCEPTION(EWriteError, EStreamError)
KX_DECLARE_EXCEPTION(EFilerError, EStreamError)
KX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
KX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
KX_DECLARE_EXCEPTION(EConvertError, Exception)
// A reference of the wrong class where the data promised one (a checked cast failed).
KX_DECLARE_EXCEPTION(EInvalidCast, Exception)
KX_DECLARE_EXCEPTION(EStringListError, Exception)
KX_DECLARE_EXCEPTION(EListError, Exception)
KX_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
KX_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KX_DECLARE_EXCEPTION(EOutOfResources, Exception)
KX_DECLARE_EXCEPTION(EIntError, Exception)
KX_DECLARE_EXCEPTION(EMathError, Exception)
KX_DECLARE_EXCEPTION(EInvalidPointer, Exception)
KX_DECLARE_EXCEPTION(EOleError, Exception)

// A silent exception: handlers let it pass without showing anything.
[[noreturn]] void Abort();

}  // namespace kx
