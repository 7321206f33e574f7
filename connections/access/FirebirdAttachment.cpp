/*
 * Starts transactions on the shared attachment, picks the transaction a statement runs in,
 * prepares SQL, and closes the resources that read in a transaction about to end.
 */
#include "connections/access/FirebirdAttachment.h"

namespace bramblecast::detail::firebird {

namespace {

// The SQL dialect passed to every prepare.
constexpr unsigned kDialect = 3;

}  // namespace

Owned<Firebird::ITransaction> AttachmentState::start(const std::vector<unsigned char>& parameters,
                                                     ThrowStatus* status)
{
    return Owned<Firebird::ITransaction>(
        attachment->startTransaction(status, static_cast<unsigned>(parameters.size()), parameters.data()));
}

Firebird::ITransaction* AttachmentState::statementTransaction(Owned<Firebird::ITransaction>& own, ThrowStatus* status)
{
    // Statements run in the explicit transaction when one is open.
    if (transaction)
        return transaction.get();
    // Otherwise each statement gets a write transaction of its own, owned by the caller through
    // `own`.
    own = start(writeTransaction, status);
    return own.get();
}

Owned<Firebird::IStatement> AttachmentState::prepare(ThrowStatus* status, Firebird::ITransaction* transaction,
                                                     std::string_view sql)
{
    return Owned<Firebird::IStatement>(attachment->prepare(status, transaction, static_cast<unsigned>(sql.size()),
                                                           sql.data(), kDialect,
                                                           Firebird::IStatement::PREPARE_PREFETCH_METADATA));
}

void AttachmentState::closeBorrowers(Firebird::ITransaction* transaction)
{
    // The loop walks a copy, so it stays valid even if a resource's closeHandles changes
    // `resources`.
    std::vector<Resource*> snapshot = resources;
    for (Resource* resource : snapshot)
        if (resource->borrowedTransaction == transaction)
            resource->closeHandles();
}

}  // namespace bramblecast::detail::firebird
