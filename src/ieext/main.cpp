// morvex-capture: the browsers' native-messaging host. It hands what the extension sends to the
// Morvex running with one home, through that Morvex's hand-over socket, and shares no code with
// it. Started by the browser through the launcher Morvex writes into its home.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ieext/CaptureText.h"
#include "ieext/ColdStart.h"
#include "ieext/JsonMessage.h"
#include "ieext/MorvexLink.h"
#include "ieext/NativeChannel.h"

namespace {

// The text of a "$" hand-over lists a page's links, each escaped in JSON: room for Morvex's
// longest text twice over.
constexpr size_t kMaxMessage = 2 * (TMorvexLink::kMaxText + 1);

std::string IdText(const TJsonMessage& message) {
  return message.Id ? std::to_string(*message.Id) : "null";
}

std::string Refusal(const std::string& id, const std::string& error) {
  return "{\"id\":" + id + ",\"error\":" + TJsonMessage::Quote(error) + "}";
}

std::string NotTaken(const std::string& id, const std::string& error) {
  return "{\"id\":" + id + ",\"reply\":0,\"error\":" + TJsonMessage::Quote(error) + "}";
}

std::string Answer(const TJsonMessage& message, const TMorvexLink& link,
                   const TColdStart& coldStart) {
  const std::string id = IdText(message);
  std::string error;
  if (message.Text) {
    const std::optional<std::string> text = TCaptureText::Checked(*message.Text, error);
    if (!text) return NotTaken(id, error);
    coldStart.EnsureRunning(link);
    const std::optional<int> reply = link.HandOver(*text, error);
    if (reply) return "{\"id\":" + id + ",\"reply\":" + std::to_string(*reply) + "}";
    return NotTaken(id, error);
  }
  if (message.Filters) {
    const auto filters = link.Filters(error);
    if (!filters)
      return "{\"id\":" + id + ",\"filters\":[],\"error\":" + TJsonMessage::Quote(error) + "}";
    std::string list;
    for (const std::string& pattern : *filters) {
      // The browser refuses a message that is not UTF-8 as a whole.
      if (!TJsonMessage::IsUtf8(pattern)) continue;
      list += (list.empty() ? "" : ",") + TJsonMessage::Quote(pattern);
    }
    return "{\"id\":" + id + ",\"filters\":[" + list + "]}";
  }
  if (message.Titles) {
    const auto titles = link.MenuTitles(error);
    if (!titles)
      return "{\"id\":" + id + ",\"titles\":{},\"error\":" + TJsonMessage::Quote(error) + "}";
    std::string members;
    for (const auto& [key, title] : *titles) {
      if (!TJsonMessage::IsUtf8(key) || !TJsonMessage::IsUtf8(title)) continue;
      members += (members.empty() ? "" : ",") + TJsonMessage::Quote(key) + ":" +
                 TJsonMessage::Quote(title);
    }
    return "{\"id\":" + id + ",\"titles\":{" + members + "}}";
  }
  return Refusal(id, "neither \"text\" nor \"filters\":true nor \"titles\":true");
}

}  // namespace

int main(int argc, char** argv) {
  std::string home;
  std::string morvex;
  // The browser adds arguments of its own (the extension's origin, the manifest's path).
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0)
      home = argv[++i];
    else if (std::strcmp(argv[i], "--morvex") == 0)
      morvex = argv[++i];
  }
  if (home.empty() || morvex.empty()) {
    std::fprintf(stderr, "usage: morvex-capture --home MORVEX_HOME --morvex PATH_OF_MORVEX\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const TMorvexLink link(home);
  const TColdStart coldStart(home, morvex);
  TNativeChannel channel(STDIN_FILENO, STDOUT_FILENO);
  for (;;) {
    std::string text;
    size_t size = 0;
    std::string answer;
    switch (channel.Read(text, kMaxMessage, size)) {
      case TNativeChannel::TRead::End:
        return 0;
      case TNativeChannel::TRead::Broken:
        std::fprintf(stderr, "morvex-capture: a message was cut short\n");
        return 1;
      case TNativeChannel::TRead::TooLong:
        answer = Refusal("null", "message of " + std::to_string(size) + " bytes, more than " +
                                     std::to_string(kMaxMessage));
        break;
      case TNativeChannel::TRead::Message:
        try {
          answer = Answer(TJsonMessage::Parse(text), link, coldStart);
        } catch (const std::invalid_argument& e) {
          answer = Refusal("null", std::string("not a JSON object: ") + e.what());
        }
        break;
    }
    if (!channel.Write(answer)) return 0;
  }
}
