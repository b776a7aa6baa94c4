/*
 * Reads news server entries from a host element's attributes, falling back to defaults for missing
 * or unusable values. Choose picks an entry by address, then by id, then takes the first.
 */
#include "engine/NewsServer.h"

#include "core/XuXml.h"
#include "history/DateText.h"

TNewsServer TNewsServer::FromElem(const TXuXmlElem& host) {
  const TXuXmlProps& props = host.Props();
  TNewsServer server;
  server.Id = props.ReadString("Id", "");
  server.Address = props.ReadString("Address", "");
  const int64_t port = props.ReadInt64("Port", 119);
  // A port of 0 or 70000 falls back to 119.
  server.Port = port > 0 && port <= 65535 ? static_cast<int>(port) : 119;
  server.User = props.ReadString("User", "");
  server.Pass = props.ReadString("Pass", "");
  // A Tls value that cannot be read falls back to the port rule, as a missing one does: on only
  // for 563.
  try {
    server.Tls = props.ReadBool("Tls", server.Port == 563);
  } catch (const EXuXmlConvert&) {
    server.Tls = server.Port == 563;
  }
  server.File = props.ReadString("File", "");
  // A missing or unreadable Date reads as 0, meaning no complete group list yet.
  if (!TextToDateTime(props.ReadString("Date", ""), server.Date)) server.Date = 0;
  return server;
}

std::optional<TNewsServer> TNewsServer::Choose(const TXuXmlElem& hosts, const std::string& address,
                                               const std::string& id) {
  const TXuXmlElems& entries = hosts.Elems();
  if (entries.Count() == 0) return std::nullopt;
  // Every entry is tried by address before any is tried by id, and an empty key is skipped. When
  // no address matches but the second entry's Id matches `id`, the second entry is chosen.
  for (const std::string* wanted : {&address, &id}) {
    if (wanted->empty()) continue;
    const char* attribute = wanted == &address ? "Address" : "Id";
    for (int i = 0; i < entries.Count(); ++i) {
      if (entries.Item(i).Props().ReadString(attribute, "") == *wanted)
        return FromElem(entries.Item(i));
    }
  }
  // Nothing matched, or both keys were empty: the first entry.
  return FromElem(entries.Item(0));
}
