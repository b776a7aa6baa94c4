/*
 * Runs the POP3 side of the mail checker on its own thread. Each round asks the main thread for
 * the accounts. For every account it connects, logs in, lists the unique ids and reads each
 * message's headers, asking the main thread per message whether to fetch the body and whether to
 * delete it. Every call-back goes through OnMain, which blocks this thread until the main loop has
 * run it. client_ is the one piece shared with the main thread, guarded by lock_, so that Stop()
 * can cut a connection that is blocked in a read.
 */
#include "mail/ClassPopThread.h"

#include <exception>

#include "mail/MailMessage.h"
#include "mail/MessageLines.h"
#include "net/NetError.h"
#include "net/Pop3Client.h"
#include "platform/MainLoop.h"

namespace {

// The connect time-out, and the time-out of each reply.
constexpr int kTimeoutMs = 60000;

}  // namespace

// thread_ is declared after callbacks_, so the jthread starts only once the call-backs are moved
// in and Run can use them at once.
TSPopThread::TSPopThread(TCallbacks callbacks)
    : callbacks_(std::move(callbacks)), thread_([this](std::stop_token stop) { Run(stop); }) {}

TSPopThread::~TSPopThread() {
  Stop();
}

void TSPopThread::Stop() {
  // Stop is requested before the client is aborted, so a check blocked on the network and one just
  // opening a connection both notice. notify_all and the stop_token both end the wait in Run.
  thread_.request_stop();
  {
    std::lock_guard guard(lock_);
    if (client_) client_->Abort();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

template <typename T>
T TSPopThread::OnMain(std::stop_token stop, const std::function<T()>& fn) {
  // T needs a default constructor because the lambda assigns the result from the main loop while
  // this thread waits.
  T result{};
  platform::MainLoop::current()->invoke([&] { result = fn(); }, stop);
  return result;
}

void TSPopThread::Run(std::stop_token stop) {
  try {
    while (!stop.stop_requested()) {
      // Five minutes unless CheckStart sets another interval through delay.
      int delay = 5;
      const std::vector<TSPopAccount> accounts =
          OnMain<std::vector<TSPopAccount>>(stop, [&] { return callbacks_.CheckStart(delay); });
      for (size_t i = 0; i < accounts.size() && !stop.stop_requested(); ++i) {
        TPop3Client client;
        {
          std::lock_guard guard(lock_);
          client_ = &client;
        }
        // Stop() may have run before client_ was set and found nothing to abort, so the stop is
        // checked again once the client is published.
        if (stop.stop_requested()) client.Abort();
        std::string failure;
        std::set<std::string> uidls;
        try {
          CheckAccount(stop, i, accounts[i], client, uidls);
        } catch (const platform::InvokeCancelled&) {
          throw;
        } catch (const platform::LoopStopped&) {
          throw;
        } catch (const std::exception& e) {
          failure = e.what();
        }
        client.Quit();
        {
          std::lock_guard guard(lock_);
          client_ = nullptr;
        }
        // Once stopped, no call-back may run, so AccountDone is skipped and the thread ends.
        if (stop.stop_requested()) return;
        OnMain<bool>(stop, [&] {
          callbacks_.AccountDone(i, failure, uidls);
          return true;
        });
      }
      if (stop.stop_requested()) return;
      OnMain<bool>(stop, [&] {
        callbacks_.CheckEnd();
        return true;
      });
      std::unique_lock guard(lock_);
      // The predicate is never true, so this returns only after the full interval or when stop is
      // requested. A delay of 0 or less sleeps one minute.
      wake_.wait_for(guard, stop, std::chrono::minutes(std::max(delay, 1)), [] { return false; });
    }
  } catch (const platform::InvokeCancelled&) {
  } catch (const platform::LoopStopped&) {
  }
}

void TSPopThread::CheckAccount(std::stop_token stop, size_t index, const TSPopAccount& account,
                               TPop3Client& client, std::set<std::string>& uidls) {
  client.Host = account.Host;
  client.Port = account.Port;
  client.Tls = account.Tls;
  client.ReadTimeout = kTimeoutMs;
  client.Connect();
  client.Login(account.User, account.Password, account.APop);
  const int count = client.Stat();
  // UIDL is only asked when the mailbox holds mail. A message number without an id leaves
  // message.Uidl empty.
  const std::map<int, std::string> ids = count > 0 ? client.Uidls() : std::map<int, std::string>{};
  for (const auto& [n, id] : ids) uidls.insert(id);
  for (int n = 1; n <= count && !stop.stop_requested(); ++n) {
    TMessageLines head;
    const auto keep = [&head](std::string_view line) { head.Add(line); };
    // Without TOP the whole message serves for both, headers and body.
    const bool whole = !client.Top(n, keep);
    if (whole) client.Retr(n, keep);
    // TMailMessage reads only up to the first empty line, so the whole message from RETR serves as
    // headers too.
    const TMailMessage headers(head.Lines());
    TSPopMessage message;
    message.Sender = headers.Sender();
    message.Subject = headers.Subject();
    message.HasDate = headers.Date(message.Date);
    if (const auto id = ids.find(n); id != ids.end()) message.Uidl = id->second;
    const TSPopVerdict verdict =
        OnMain<TSPopVerdict>(stop, [&] { return callbacks_.Judge(index, message); });
    if (verdict.FetchBody) {
      try {
        TMessageLines body;
        if (whole) {
          // The whole message was already read, so it is reused instead of a second RETR.
          body = head;
        } else {
          client.Retr(n, [&body](std::string_view line) { body.Add(line); });
        }
        const std::vector<std::string> lines = TMailMessage::TextLines(body.Lines());
        OnMain<bool>(stop, [&] {
          callbacks_.BodyLines(index, lines);
          return true;
        });
      } catch (const ENetError&) {
        // The body is lost, the message's verdict still holds.
      }
    }
    // Deletion follows the body fetch. POP3 only marks the message here and removes it when the
    // session ends with QUIT.
    if (verdict.Delete) client.Dele(n);
  }
}
