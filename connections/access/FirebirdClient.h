#pragma once

// The Firebird client as the rest of connections/ sees it: the process-wide entry
// points of libfbclient, a status object that throws, the translation of a status
// vector into DataAccessError, and owners for the reference-counted interfaces.

#include "connections/access/DataAccess.h"

#include <firebird/Interface.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace bramblecast::detail::firebird {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
// The dispatcher: a plain file path goes to the embedded engine, host:path to a server.
Firebird::IProvider* Provider();
// Stops the engine's own threads, when the provider was ever made. No attachment may
// be used afterwards.
void ShutDownProvider();

using ThrowStatus = Firebird::ThrowStatusWrapper;

// One status object, created once per owner so that no call allocates one.
class Status {
public:
    Status() : wrapper_(Master()->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    ThrowStatus* get() { return &wrapper_; }

private:
    ThrowStatus wrapper_;
};

// Every line of a status vector, joined by line breaks, and its SQLCODE (or the
// first error code when the vector has no SQLCODE).
DataAccessError ErrorFromStatus(const intptr_t* vector);

// An error in the engine's own words, built from its message codes, for conversions
// this layer checks before the engine sees the value. The vector ends with isc_arg_end.
[[noreturn]] void ThrowEngineError(std::initializer_list<intptr_t> vector);

// Runs `work` and turns an engine failure into DataAccessError.
template <typename Work>
auto Guarded(Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const Firebird::FbException& failure) {
        throw ErrorFromStatus(failure.getStatus()->getErrors());
    }
}

// How an interface is ended before its last reference goes: an attachment detaches,
// a transaction rolls back, a cursor closes, a statement is freed, a blob is
// cancelled. The engine releases the interface itself when that succeeds.
inline void End(Firebird::IAttachment* handle, ThrowStatus* status) { handle->detach(status); }
inline void End(Firebird::ITransaction* handle, ThrowStatus* status) { handle->rollback(status); }
inline void End(Firebird::IResultSet* handle, ThrowStatus* status) { handle->close(status); }
inline void End(Firebird::IStatement* handle, ThrowStatus* status) { handle->free(status); }
inline void End(Firebird::IBlob* handle, ThrowStatus* status) { handle->cancel(status); }
inline void End(Firebird::IMessageMetadata* handle, ThrowStatus*) { handle->release(); }
inline void End(Firebird::IMetadataBuilder* handle, ThrowStatus*) { handle->release(); }

// Sole owner of one interface pointer. Destruction ends the handle quietly; a handle
// whose end fails is still released, so nothing leaks on an error path.
template <typename Interface>
class Owned {
public:
    Owned() = default;
    explicit Owned(Interface* handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Interface* get() const { return handle_; }
    Interface* operator->() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Ends the handle and reports a failure; the pointer is given up either way.
    void end(ThrowStatus* status)
    {
        Interface* handle = std::exchange(handle_, nullptr);
        if (!handle)
            return;
        try {
            End(handle, status);
        } catch (...) {
            handle->release();
            throw;
        }
    }

    // Ends the handle, ignoring what the engine answers.
    void reset()
    {
        if (!handle_)
            return;
        Status status;
        try {
            end(status.get());
        } catch (...) {
        }
    }

    // The engine has already ended the handle (a COMMIT run as a statement): only the
    // reference is given back.
    void forget()
    {
        if (Interface* handle = std::exchange(handle_, nullptr))
            handle->release();
    }

    // A successful end call of the engine (commit) has released the interface.
    void abandon() { handle_ = nullptr; }

private:
    Interface* handle_ = nullptr;
};

// A transaction that ends by committing; the owner rolls it back when it goes out
// of scope without commit.
inline void Commit(Owned<Firebird::ITransaction>& transaction, ThrowStatus* status)
{
    Firebird::ITransaction* handle = transaction.get();
    if (!handle)
        return;
    handle->commit(status);
    transaction.abandon();
}

}  // namespace bramblecast::detail::firebird
