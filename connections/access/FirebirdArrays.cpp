/*
 * Reads a Firebird ARRAY value whole through the ISC array calls and writes it as nested JSON
 * text. ArrayReader::bind takes the attachment and transaction and drops the old-style handles and
 * cached descriptions. describe derives those handles from the bound interfaces on first use and
 * caches each column's element type and bounds under "relation.field". read fetches the slice into
 * a reused buffer and walks its elements in row-major order, and AppendElement formats each one
 * through a Variant. bind must come before read, and again for another transaction, since the
 * handles are kept until then.
 */
#include "connections/access/FirebirdArrays.h"

#include "connections/access/FirebirdMessages.h"

#include <cmath>
#include <cstdio>

namespace bramblecast::detail::firebird {

namespace {

// An ISC status vector has 1 in its first word and a nonzero error code in its second when the
// call failed; a zero code means success, so nothing is thrown.
void ThrowIfFailed(const ISC_STATUS* vector)
{
    if (vector[0] == 1 && vector[1] != 0)
        throw ErrorFromStatus(vector);
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// One element, as a JSON number when the element type is a number and a JSON string
// holding the value's text otherwise.
void AppendElement(std::string& out, const ISC_ARRAY_DESC& desc, const unsigned char* data, unsigned stride,
                   Variant& value, std::string& text)
{
    // `number` decides at the end whether the Variant's text is written bare or quoted; dates,
    // times and non-finite floats clear it.
    bool number = true;
    switch (desc.array_desc_dtype) {
    case blr_short:
    case blr_long:
    case blr_int64: {
        const std::int64_t integer = desc.array_desc_dtype == blr_short ? Load<std::int16_t>(data)
            : desc.array_desc_dtype == blr_long                         ? Load<std::int32_t>(data)
                                                                        : Load<std::int64_t>(data);
        // A nonzero scale marks an exact numeric, whose stored integer is written as decimal text
        // with -scale fraction digits: 12345 at scale -2 becomes 123.45.
        if (desc.array_desc_scale != 0)
            AppendScaled(value.SetBytes(Variant::Kind::Decimal), integer, -desc.array_desc_scale);
        else
            value.SetInteger(integer);
        break;
    }
    case blr_float:
        value.SetSingle(Load<float>(data));
        // NaN and the infinities stay in the Variant but are quoted, since JSON has no bare
        // literal for them.
        number = std::isfinite(Load<float>(data));
        break;
    case blr_double:
    case blr_d_float:
        value.SetDouble(Load<double>(data));
        number = std::isfinite(Load<double>(data));
        break;
    case blr_sql_date: {
        const DateTimeParts parts = DecodeDate(Load<ISC_DATE>(data));
        value.SetDate(parts.year, parts.month, parts.day);
        number = false;
        break;
    }
    case blr_sql_time: {
        DateTimeParts parts;
        DecodeTime(Load<ISC_TIME>(data), parts);
        value.SetTime(parts.hour, parts.minute, parts.second, parts.nanosecond);
        number = false;
        break;
    }
    case blr_timestamp: {
        const ISC_TIMESTAMP stamp = Load<ISC_TIMESTAMP>(data);
        DateTimeParts parts = DecodeDate(stamp.timestamp_date);
        DecodeTime(stamp.timestamp_time, parts);
        value.SetDateTime(parts);
        number = false;
        break;
    }
    case blr_bool:
        // Booleans go straight out as the JSON literals, with no Variant in between.
        out += *data != 0 ? "true" : "false";
        return;
    // The client hands VARCHAR elements over as NUL-ended strings in slots of the
    // declared length and two bytes more.
    case blr_varying:
    case blr_cstring: {
        // The slot is `stride` bytes, the size the engine actually used per element. The text ends
        // at the first NUL; when there is none, find gives npos and substr keeps the whole slot.
        const std::string_view bytes(reinterpret_cast<const char*>(data), stride);
        AppendJsonString(out, bytes.substr(0, bytes.find('\0')));
        return;
    }
    default:
        // Any other element type, blr_text among them, is written as its full declared length of
        // raw bytes, padding included.
        AppendJsonString(out, std::string_view(reinterpret_cast<const char*>(data), desc.array_desc_length));
        return;
    }
    // read passes in one Variant and one string that serve every element; clearing the text first
    // keeps the previous element's digits out.
    text.clear();
    value.AppendText(text);
    if (number)
        out += text;
    else
        AppendJsonString(out, text);
}

}  // namespace

// The old-style handles and cached bounds belong to the previous attachment and transaction, so
// they are dropped here; describe fetches new ones on next use.
void ArrayReader::bind(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction)
{
    attachment_ = attachment;
    transaction_ = transaction;
    database_ = 0;
    transactionHandle_ = 0;
    descriptions_.clear();
}

const ISC_ARRAY_DESC& ArrayReader::describe(const ArrayColumn& column)
{
    // Bounds are looked up once per table and column until the next bind; later reads of the same
    // column return the cached entry.
    const std::string key = column.relation + '.' + column.field;
    if (auto known = descriptions_.find(key); known != descriptions_.end())
        return known->second;
    ISC_STATUS_ARRAY status{};
    // The ISC array calls take old-style handles. They are obtained from the bound interfaces only
    // when still zero and reused until bind resets them.
    if (!database_) {
        fb_get_database_handle(status, &database_, attachment_);
        ThrowIfFailed(status);
    }
    if (!transactionHandle_) {
        fb_get_transaction_handle(status, &transactionHandle_, transaction_);
        ThrowIfFailed(status);
    }
    ISC_ARRAY_DESC desc{};
    isc_array_lookup_bounds(status, &database_, &transactionHandle_, column.relation.c_str(), column.field.c_str(),
                            &desc);
    ThrowIfFailed(status);
    // std::map never moves its nodes, so the returned reference stays valid as further columns are
    // added, until bind clears the map.
    return descriptions_.emplace(key, desc).first->second;
}

void ArrayReader::read(const ArrayColumn& column, const ISC_QUAD& id, std::string& out)
{
    const ISC_ARRAY_DESC& desc = describe(column);
    const int dimensions = desc.array_desc_dimensions;
    std::vector<int> extents(static_cast<std::size_t>(dimensions));
    std::size_t count = 1;
    for (int d = 0; d < dimensions; ++d) {
        const ISC_ARRAY_BOUND& bound = desc.array_desc_bounds[d];
        // Each extent is upper - lower + 1, floored at 0: bounds 1..3 give 3, bounds 0..-1 give 0.
        // A zero extent makes count 0, and the result is brackets only.
        extents[d] = std::max(0, bound.array_bound_upper - bound.array_bound_lower + 1);
        count *= static_cast<std::size_t>(extents[d]);
    }
    // Room for the widest form an element comes in: a VARCHAR's, with its end, aligned.
    const std::size_t room = count * (desc.array_desc_length + 8u);
    // slice_ is kept between calls so its capacity is reused; assign sizes it to `room` and
    // zero-fills it.
    slice_.assign(room, '\0');
    // `length` goes in as the buffer's size, and the engine writes back the number of bytes it
    // filled.
    ISC_LONG length = static_cast<ISC_LONG>(room);
    // A copy, since the ISC call takes the id through a non-const pointer.
    ISC_QUAD arrayId = id;
    ISC_STATUS_ARRAY status{};
    isc_array_get_slice(status, &database_, &transactionHandle_, &arrayId, &desc, slice_.data(), &length);
    ThrowIfFailed(status);
    // The stride is taken from the length returned, not from the descriptor, so slots the client
    // widened are stepped over correctly: 3 elements in 108 bytes give 36 each. A count of zero is
    // checked first to avoid dividing by zero.
    const unsigned stride = count == 0 ? 0 : static_cast<unsigned>(static_cast<std::size_t>(length) / count);

    out.clear();
    Variant value;
    std::string text;
    // `at` holds the current index in each dimension, all starting at zero, and one bracket is
    // opened per dimension before the first element.
    std::vector<int> at(static_cast<std::size_t>(dimensions), 0);
    const auto* data = reinterpret_cast<const unsigned char*>(slice_.data());
    for (int d = 0; d < dimensions; ++d)
        out.push_back('[');
    for (std::size_t element = 0; element < count; ++element) {
        AppendElement(out, desc, data + element * stride, stride, value, text);
        // Row-major: the last dimension moves fastest; each one that wraps closes its
        // array and, unless it was the last, opens the next.
        int d = dimensions - 1;
        // For a 2x3 array, after element (0,2) the last index wraps to 0 and closes its bracket,
        // and the first index moves to 1, so ", [" follows: [[a, b, c], [d, e, f]]. After the
        // final element every index wraps, d reaches -1, and every bracket is closed.
        while (d >= 0 && ++at[d] == extents[d]) {
            at[d] = 0;
            out.push_back(']');
            --d;
        }
        if (d >= 0) {
            out += ", ";
            for (int open = d + 1; open < dimensions; ++open)
                out.push_back('[');
        }
    }
    // With no elements the loop never runs, so the brackets opened above are closed here: two
    // dimensions give "[[]]".
    if (count == 0)
        for (int d = 0; d < dimensions; ++d)
            out.push_back(']');
}

}  // namespace bramblecast::detail::firebird
