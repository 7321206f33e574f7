#pragma once

// How large this program lets a Firebird statement's parameters become, for this
// layer and for the writers that size their statements by it.

namespace bramblecast {

// The longest input message (the bytes that carry one statement's parameters) built
// for Firebird, kept under 64 KB.
inline constexpr unsigned kFirebirdLongestInputMessage = 65000;

}  // namespace bramblecast
