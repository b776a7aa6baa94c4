/*
 * Sends and reads single protocol lines, each step first refusing to act once the caller's abort
 * flag is set.
 */
#include "net/ReplyLines.h"

#include "net/HttpReader.h"
#include "net/NetError.h"
#include "net/OneLine.h"
#include "net/TcpSocket.h"

void SendCommandLine(TTcpSocket& socket, const std::string& line, int timeoutMs,
                     const std::atomic<bool>& aborted) {
  if (aborted) throw EConnectionClosed();
  RequireOneCommand(line);
  const std::string text = line + "\r\n";
  socket.WriteAll(text.data(), text.size(), timeoutMs);
}

std::string ReadReplyLine(THttpReader& reader, TTcpSocket& socket, int timeoutMs,
                          const std::atomic<bool>& aborted) {
  if (aborted) throw EConnectionClosed();
  try {
    return reader.ReadLine(timeoutMs);
  } catch (const ETimedOut&) {
    socket.Close();
    throw ETimedOut("Read Timeout");
  } catch (const EConnectionClosed&) {
    // After an abort the closed connection is expected and EConnectionClosed passes through;
    // otherwise the server's close becomes ENetError.
    if (aborted) throw;
    throw ENetError("Connection Closed Gracefully.");
  }
}
