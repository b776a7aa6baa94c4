// An HTTP reply head and body, read the way the client reads them.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "net/HttpReader.h"
#include "net/HttpReply.h"
#include "net/NetError.h"
#include "net/TcpSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;  // must fit the socket buffer: written before it is read
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends) != 0) return 0;
  int sent = size ? static_cast<int>(send(ends[1], data, size, MSG_NOSIGNAL)) : 0;
  close(ends[1]);
  if (sent != static_cast<int>(size)) {
    close(ends[0]);
    return 0;
  }
  TTcpSocket socket;
  socket.Adopt(ends[0]);
  THttpReader reader(socket);
  reader.Reset(7);  // odd and small: lines and chunks cross buffer ends
  THttpReply reply;
  try {
    do {
      reply.Clear();
      if (!reply.ParseStatusLine(reader.ReadLine(1000))) return 0;
      reader.ReadHeaderBlock([&](const std::string& line) { reply.AddHeaderLine(line); }, 1000);
    } while (reply.Status() >= 100 && reply.Status() < 200);
    int64_t first, last, total;
    reply.ContentRange(first, last, total);
    reply.LengthConflict();
    reply.KeepAlive();
    reply.StatusText();
    size_t body = 0;
    const THttpSink sink = [&](const char*, size_t n) { body += n; };
    if (reply.Chunked())
      reader.ReadChunked(sink, 1000);
    else if (reply.ContentLength() >= 0)
      reader.ReadCounted(reply.ContentLength(), sink, 1000);
    else
      reader.ReadToEnd(sink, 1000);
  } catch (const ENetError&) {
  }
  return 0;
}
