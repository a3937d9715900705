#pragma once
// Messages as the message loop and window procedures pass them.

#include <cstdint>

namespace vcl {

/// One message: its number, two parameters, and the result the receiver
/// leaves for `SendMessage` (or a window procedure hands back).
struct TMessage {
    unsigned Msg = 0;          ///< message number (`WM_USER` and above for a program's own)
    std::uintptr_t WParam = 0; ///< first parameter
    std::intptr_t LParam = 0;  ///< second parameter
    std::intptr_t Result = 0;  ///< the receiver's answer to a sent message
};

/// First message number free for a program's own messages.
constexpr unsigned WM_USER = 0x0400;

} // namespace vcl
