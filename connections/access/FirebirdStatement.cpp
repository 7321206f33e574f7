/*
 * Prepares one SQL statement on a shared Firebird attachment, fills its input message one
 * parameter at a time, and executes it inside a transaction. The constructor registers with the
 * AttachmentState and prepares the statement. setParameter encodes each value straight into the
 * input_ buffer at its slot's offset. When the attachment can carry blob parameters as VARCHAR
 * values of carrierLength_, a value too long for that carrier is flagged in aside_ and its bytes
 * kept in blobBytes_. execute then rebuilds a message in which those values travel as blob ids.
 * close and the destructor release the Firebird handles and unregister from the attachment.
 */
#include "connections/access/FirebirdStatement.h"

#include "connections/access/FirebirdMessages.h"
#include "connections/access/FirebirdParameters.h"

#include <algorithm>
#include <cstring>

namespace bramblecast::detail::firebird {

namespace {

using Firebird::IMessageMetadata;
using Firebird::IStatement;
using Firebird::ITransaction;

class FirebirdStatement final : public Statement, public Resource {
public:
    FirebirdStatement(std::shared_ptr<AttachmentState> state, const std::string& sql) : state_(std::move(state))
    {
        // Registration comes before preparing, so a failed prepare must undo it here: a
        // constructor that throws never reaches the destructor.
        state_->add(this);
        try {
            prepare(sql);
        } catch (...) {
            closeHandles();
            state_->remove(this);
            throw;
        }
    }

    ~FirebirdStatement() override
    {
        closeHandles();
        state_->remove(this);
    }

    // The count comes from the layout that prepare built, so it is 0 until preparing succeeds.
    int parameterCount() const override { return static_cast<int>(layout_.slots.size()); }

    void setParameter(int index, const Variant& value) override
    {
        ensureOpen();
        if (index < 0 || index >= parameterCount())
            throw DataAccessError("Parameter " + std::to_string(index) + " does not exist: the statement has "
                                  + std::to_string(parameterCount()) + " parameters, numbered from 0");
        // EncodeParameter writes the value into input_ and returns whether it overflowed its
        // carrier; any such bytes go into blobBytes_[index].
        aside_[index] = EncodeParameter(layout_.slots[index], value, input_.data(), blobBytes_[index], scratch_);
    }

    void execute() override
    {
        ensureOpen();
        Guarded([&] {
            ThrowStatus* status = status_.get();
            Owned<ITransaction> own;
            // When no transaction is already in use, one is started into `own`; Commit(own,
            // status) after execution then acts on it.
            ITransaction* transaction = state_->statementTransaction(own, status);
            // A single flagged value is enough to switch to the separately laid-out message.
            if (std::find(aside_.begin(), aside_.end(), 1) != aside_.end()) {
                executeWithLongValues(transaction);
            } else {
                for (std::size_t i = 0; i < layout_.slots.size(); ++i) {
                    const Slot& slot = layout_.slots[i];
                    // Blob slots that hold a value get a blob written from blobBytes_, and the
                    // returned id replaces the slot's bytes in the message.
                    if (slot.kind == SlotKind::Blob && HasValue(slot, input_.data())) {
                        const ISC_QUAD id = WriteBlob(state_->attachment.get(), transaction, blobBytes_[i], status);
                        std::memcpy(input_.data() + slot.offset, &id, sizeof id);
                    }
                }
                // output_ stays empty when the statement has no output columns, and nullptr is
                // passed in that case.
                statement_->execute(status, transaction, inputMetadata_.get(), input_.data(), outputMetadata_.get(),
                                    output_.empty() ? nullptr : output_.data());
            }
            Commit(own, status);
        });
    }

    void close() override
    {
        closeHandles();
        state_->remove(this);
    }

    void closeHandles() noexcept override
    {
        closed_ = true;
        statement_.reset();
        inputMetadata_.reset();
        declaredMetadata_.reset();
        outputMetadata_.reset();
    }

private:
    // Some values were too long for their blob carriers: they are sent through blob
    // handles, in a message whose other values are those already set.
    void executeWithLongValues(ITransaction* transaction)
    {
        ThrowStatus* status = status_.get();
        // The metadata is rebuilt from the declared one with aside_ passed in, so its slots can
        // sit at other offsets than layout_'s, and each value is copied slot by slot.
        Owned<IMessageMetadata> metadata(BlobsAsStrings(declaredMetadata_.get(), status, carrierLength_, aside_));
        const MessageLayout layout = DescribeParameters(metadata.get(), status);
        longValuesInput_.assign(layout.length, 0);
        for (std::size_t i = 0; i < layout.slots.size(); ++i) {
            const Slot& from = layout_.slots[i];
            const Slot& to = layout.slots[i];
            const bool has = HasValue(from, input_.data());
            // The null indicator is 0 for a value and -1 for NULL.
            Store(longValuesInput_.data() + to.nullOffset, static_cast<std::int16_t>(has ? 0 : -1));
            if (!has)
                continue;
            if (aside_[i]) {
                const ISC_QUAD id = WriteBlob(state_->attachment.get(), transaction, blobBytes_[i], status);
                Store(longValuesInput_.data() + to.offset, id);
            } else {
                // Only the value's own bytes are copied, as SlotDataBytes measures them from the
                // original slot.
                std::memcpy(longValuesInput_.data() + to.offset, input_.data() + from.offset,
                            SlotDataBytes(from, input_.data()));
            }
        }
        // This sends the rebuilt message with its own metadata rather than input_ with
        // inputMetadata_.
        statement_->execute(status, transaction, metadata.get(), longValuesInput_.data(), outputMetadata_.get(),
                            output_.empty() ? nullptr : output_.data());
    }

    void prepare(const std::string& sql)
    {
        state_->ensureOpen();
        Guarded([&] {
            ThrowStatus* status = status_.get();
            Owned<ITransaction> own;
            ITransaction* transaction = state_->statementTransaction(own, status);
            statement_ = state_->prepare(status, transaction, sql);
            declaredMetadata_ = ParameterMetadata(statement_.get(), status);
            const unsigned count = declaredMetadata_->getCount(status);
            aside_.assign(count, 0);
            // A result of 0 means blob parameters keep their declared blob type and no carriers
            // are used.
            carrierLength_ = BlobStringLength(declaredMetadata_.get(), status);
            std::vector<char> carried(count, 0);
            if (carrierLength_ > 0) {
                for (unsigned i = 0; i < count; ++i)
                    carried[i] = (declaredMetadata_->getType(status, i) & ~1u) == SQL_BLOB;
                inputMetadata_ = BlobsAsStrings(declaredMetadata_.get(), status, carrierLength_, aside_);
            } else {
                inputMetadata_ = ParameterMetadata(statement_.get(), status);
            }
            layout_ = DescribeParameters(inputMetadata_.get(), status);
            for (unsigned i = 0; i < count; ++i)
                layout_.slots[i].blobCarrier = carried[i] != 0;
            input_.assign(layout_.length, 0);
            // The buffer starts zeroed, and ClearParameters then prepares every slot before any
            // value is set.
            ClearParameters(layout_, input_.data());
            blobBytes_.resize(layout_.slots.size());

            Owned<IMessageMetadata> output(OutputMetadata(statement_.get(), status));
            // With no output columns, output_ and outputMetadata_ stay empty.
            if (output->getCount(status) > 0) {
                output_.assign(output->getMessageLength(status), 0);
                outputMetadata_ = std::move(output);
            }
            Commit(own, status);
        });
    }

    void ensureOpen() const
    {
        // Both this statement's own flag and the attachment's state are checked.
        if (closed_ || !state_->isOpen())
            throw DataAccessError(kClosedObject);
    }

    std::shared_ptr<AttachmentState> state_;
    Status status_;
    Owned<IStatement> statement_;
    // The parameters as the statement declares them, and as they are sent.
    Owned<IMessageMetadata> declaredMetadata_;
    Owned<IMessageMetadata> inputMetadata_;
    Owned<IMessageMetadata> outputMetadata_;
    MessageLayout layout_;
    std::vector<unsigned char> input_;
    // The length of the VARCHAR parameters that carry blob values (0: none do); which
    // parameters hold a value too long for its carrier, kept in blobBytes_.
    unsigned carrierLength_ = 0;
    // One flag per parameter: nonzero when the last value set overflowed its carrier.
    std::vector<char> aside_;
    std::vector<unsigned char> longValuesInput_;
    std::vector<unsigned char> output_;
    std::vector<std::string> blobBytes_;
    // Work space handed to EncodeParameter on each call.
    std::string scratch_;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<Statement> PrepareFirebirdStatement(std::shared_ptr<AttachmentState> state, const std::string& sql)
{
    return std::make_unique<FirebirdStatement>(std::move(state), sql);
}

}  // namespace bramblecast::detail::firebird
