#pragma once

#include <atomic>
#include <string>

class THttpReader;
class TTcpSocket;

// The command and reply lines of the line-based protocols (NNTP, POP3) on one connection.

// Sends the line with its CR LF; EConnectionClosed once `aborted` is set.
void SendCommandLine(TTcpSocket& socket, const std::string& line, int timeoutMs,
                     const std::atomic<bool>& aborted);
// One reply line. A time-out closes the connection (a late reply would be taken for the next
// command's) and throws ETimedOut "Read Timeout"; the server's end throws ENetError
// "Connection Closed Gracefully."; EConnectionClosed once `aborted` is set.
std::string ReadReplyLine(THttpReader& reader, TTcpSocket& socket, int timeoutMs,
                          const std::atomic<bool>& aborted);
