#pragma once

#include <cstddef>

namespace platform {

// The messages one instance (or the browser helper) sends to the running instance over its
// socket. A request is one kind byte, the payload length as 4 bytes little-endian, then the
// payload: empty for Show, the text and a terminating zero for CopyData. The answer is one
// byte, one of the replies below. Filters (empty payload) is answered instead by the length of
// the banner filter list as 4 bytes little-endian and the list itself, one pattern a line; the
// browser helper blocks those URLs in the browser. MenuTitles (empty payload) is answered the
// same way with the browser menu's titles in the running instance's language, one
// "key<TAB>title" a line. Options (empty payload) asks the running
// instance to open its options dialog. RemotePassword (the password and a terminating zero)
// makes it the remote administration's password, switches that server on and saves the options.
enum class HandOverMessage : char {
  Show = 'S',
  CopyData = 'C',
  Filters = 'F',
  MenuTitles = 'T',
  Options = 'O',
  RemotePassword = 'P'
};

inline constexpr int kHandOverNotTaken = 0;
inline constexpr int kHandOverTaken = 1;
inline constexpr int kHandOverBlocked = 2;

// Larger requests are answered kHandOverNotTaken without being read. A page's links ("$") can
// make a long text.
inline constexpr size_t kHandOverMaxPayload = 4 * 1024 * 1024;

inline constexpr size_t kHandOverHeaderSize = 5;

}  // namespace platform
