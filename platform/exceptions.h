// Error classes of the platform layer. Every error the system raises derives from Exception,
// which carries one human-readable message.
#pragma once

#include <exception>
#include <string>
#include <utility>

// Root of the error hierarchy; the message is fixed at construction, so the pointer what() returns
// stays valid while the object lives.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// Each class declared this way inherits Base's constructors, so it is built from a message string
// just like Exception.
#define PELO_DECLARE_EXCEPTION(Name, Base)                                                         \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    }

// A silent abort: callers unwind without showing anything to the user.
class EAbort : public Exception {
public:
    // Without arguments an EAbort carries a fixed message; the inherited constructor still accepts
    // a custom one.
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
};

// These errors derive directly from Exception, so only a handler for them or for Exception catches
// them.
PELO_DECLARE_EXCEPTION(EConvertError, Exception);
PELO_DECLARE_EXCEPTION(EOutOfResources, Exception);
PELO_DECLARE_EXCEPTION(EOutOfMemory, Exception);
PELO_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
PELO_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
PELO_DECLARE_EXCEPTION(EInvalidOperation, Exception);
PELO_DECLARE_EXCEPTION(EStreamError, Exception);
// The four file and stream errors derive from EStreamError, so one handler for EStreamError
// catches them all.
PELO_DECLARE_EXCEPTION(EFOpenError, EStreamError);
PELO_DECLARE_EXCEPTION(EFCreateError, EStreamError);
PELO_DECLARE_EXCEPTION(EReadError, EStreamError);
PELO_DECLARE_EXCEPTION(EWriteError, EStreamError);

#undef PELO_DECLARE_EXCEPTION
