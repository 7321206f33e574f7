#pragma once

// The attachment of a Firebird session and what is open on it: the one state that
// row sets, statements and the session share, and the transactions they run in.

#include "connections/access/Backend.h"
#include "connections/access/FirebirdClient.h"

#include <string_view>
#include <vector>

namespace bramblecast::detail::firebird {

// Something that holds engine handles on an attachment and must let go of them
// before the attachment detaches.
class Resource {
public:
    virtual void closeHandles() noexcept = 0;
    // The explicit transaction this resource reads in, when it has none of its own;
    // ending that transaction closes the resource.
    Firebird::ITransaction* borrowedTransaction = nullptr;

protected:
    ~Resource() = default;
};

// The attachment and what lives on it, shared by the session and every cursor and
// statement made from it, so that they can be destroyed in any order.
struct AttachmentState {
    Owned<Firebird::IAttachment> attachment;
    // The explicit transaction between begin() and commit() or rollback().
    Owned<Firebird::ITransaction> transaction;
    std::vector<Resource*> resources;
    std::vector<unsigned char> writeTransaction;
    std::vector<unsigned char> snapshotTransaction;
    // Character set NONE: text comes as the bytes stored, blobs included.
    bool bytesAsStored = false;
    // The database is reached through a server, where every call is a network round
    // trip, rather than opened by the embedded engine.
    bool throughServer = false;

    bool isOpen() const { return static_cast<bool>(attachment); }

    void ensureOpen() const
    {
        if (!attachment)
            throw DataAccessError(kClosedObject);
    }

    Owned<Firebird::ITransaction> start(const std::vector<unsigned char>& parameters, ThrowStatus* status);

    // The explicit transaction when there is one; otherwise a write transaction
    // started into `own`, which the caller commits once its statement is done.
    Firebird::ITransaction* statementTransaction(Owned<Firebird::ITransaction>& own, ThrowStatus* status);

    // Prepares `sql` in dialect 3, its metadata fetched with it.
    Owned<Firebird::IStatement> prepare(ThrowStatus* status, Firebird::ITransaction* transaction, std::string_view sql);

    void add(Resource* resource) { resources.push_back(resource); }

    void remove(Resource* resource) { std::erase(resources, resource); }

    // Closes the resources that read in `transaction` before it ends.
    void closeBorrowers(Firebird::ITransaction* transaction);
};

}  // namespace bramblecast::detail::firebird
