/*
 * Checks platform::DisplayReachable against combinations of QT_QPA_PLATFORM, DISPLAY and
 * WAYLAND_DISPLAY, with XDG_RUNTIME_DIR pointing at a temporary directory that holds a listening
 * Unix socket. ScopedEnv sets the variables for one case and restores them when the case ends, so
 * no case sees the settings of another.
 */
#include "platform/DisplayProbe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // Keeps whether the variable existed at all, because an unset variable and one set to an empty
    // string must be restored differently.
    saved_.push_back({name, old ? old : "", old != nullptr});
    // A null value unsets the variable, which is how the cases below leave a variable out.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() {
    // Restores in reverse order, so a name set twice ends up with the value it had before the
    // first Set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      it->had ? setenv(it->name, it->value.c_str(), 1) : unsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
};

TEST(DisplayProbe, FollowsTheEnvironment) {
  TempDir runtime;
  // A listening socket that stands in for a Wayland compositor.
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = runtime.file("wayland-test");
  // The copy stops one byte short and addr was zero-initialized, so sun_path always ends in a
  // zero.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 1), 0);

  struct Case {
    const char* qpa;
    const char* display;
    const char* wayland;
    bool reachable;
  };
  const Case cases[] = {
      {nullptr, ":987", nullptr, false},           // no such X server
      {nullptr, "127.0.0.1:987", nullptr, false},  // nothing on TCP port 6987
      {nullptr, "garbage", nullptr, false},
      {nullptr, nullptr, "wayland-test", true},
      {nullptr, ":987", "wayland-none", false},
      {"offscreen", nullptr, nullptr, true},  // Qt needs no server then
      {"xcb", ":987", nullptr, false},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Set("QT_QPA_PLATFORM", c.qpa);
    env.Set("DISPLAY", c.display);
    env.Set("WAYLAND_DISPLAY", c.wayland);
    // Points the runtime directory at the temporary one, so a WAYLAND_DISPLAY of wayland-test
    // names the socket bound above, while wayland-none names nothing.
    env.Set("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(platform::DisplayReachable(), c.reachable)
        << (c.qpa ? c.qpa : "") << " " << (c.display ? c.display : "") << " "
        << (c.wayland ? c.wayland : "");
  }
  close(server);
}

}  // namespace
