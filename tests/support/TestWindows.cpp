/*
 * Drives an X display directly through Xlib to make windows for the popup killer to act on. Create
 * sets the class hint, both title properties, placement hints, the optional delete protocol,
 * transient owner and window type, then maps the window and records it by name in three maps kept
 * in step. Poll drains the event queue and counts WM_DELETE_WINDOW requests per name, which Asked
 * and AskedNames read. The calls end with XSync so the server has handled every request before the
 * test checks anything.
 */
#include "support/TestWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

TestWindows::TestWindows(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  // Throwing here means the destructor never runs on a null display.
  if (!display_) throw std::runtime_error("cannot open the X display " + display);
}

TestWindows::~TestWindows() {
  XCloseDisplay(display_);
}

void TestWindows::Create(const std::string& name, const Spec& spec) {
  const Window root = DefaultRootWindow(display_);
  // Only override_redirect is read, since the value mask passed is CWOverrideRedirect alone.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = spec.OverrideRedirect;
  const Window window =
      XCreateWindow(display_, root, spec.Left, spec.Top, static_cast<unsigned>(spec.Width),
                    static_cast<unsigned>(spec.Height), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect, &attributes);
  // Copies, because XClassHint takes non-const char pointers; the name and class are both set to
  // spec.Class.
  std::string resName = spec.Class;
  std::string resClass = spec.Class;
  XClassHint hint{resName.data(), resClass.data()};
  XSetClassHint(display_, window, &hint);
  XStoreName(display_, window, spec.Title.c_str());
  // _NET_WM_NAME carries the title as UTF-8 bytes with their explicit length and no terminator.
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
                  XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(spec.Title.data()),
                  static_cast<int>(spec.Title.size()));
  // Placed where asked, also under a window manager.
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = spec.Left;
  size.y = spec.Top;
  size.width = spec.Width;
  size.height = spec.Height;
  XSetWMNormalHints(display_, window, &size);
  if (spec.AcceptsDelete) {
    Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window, &deleteWindow, 1);
  }
  if (spec.Transient) {
    // The owner is a fresh 10x10 window that is never mapped and gets no class hint.
    const Window owner = XCreateSimpleWindow(display_, root, 0, 0, 10, 10, 0, 0, 0);
    XSetTransientForHint(display_, window, owner);
  }
  if (!spec.Type.empty()) {
    const Atom type = XInternAtom(display_, spec.Type.c_str(), False);
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
  }
  // The input hint decides whether a window manager hands the window focus when it appears.
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = spec.TakesFocus;
  XSetWMHints(display_, window, &hints);
  XMapWindow(display_, window);
  XSync(display_, False);
  // Creating again under the same name replaces the window and resets its count to zero.
  windows_[name] = window;
  specs_[name] = spec;
  asked_[name] = 0;
}

bool TestWindows::Minimise(const std::string& name) {
  const Window window = windows_.at(name);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom wmState = XInternAtom(display_, "WM_STATE", False);
  // Reads the first 32-bit item of WM_STATE; the result tells whether the window was already
  // iconic before this call, so a caller repeats the call until it returns true.
  const bool iconic = XGetWindowProperty(display_, window, wmState, 0, 1, False, wmState, &actual,
                                         &format, &count, &after, &data) == Success &&
                      count == 1 && format == 32 &&
                      reinterpret_cast<const unsigned long*>(data)[0] == IconicState;
  if (data) XFree(data);
  if (!iconic) XIconifyWindow(display_, window, DefaultScreen(display_));
  XSync(display_, False);
  return iconic;
}

void TestWindows::Focus(const std::string& name) {
  XSetInputFocus(display_, windows_.at(name), RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void TestWindows::Poll() {
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  // Handles only what is already queued or readable and discards events other than delete
  // requests.
  while (XPending(display_) > 0) {
    XEvent event{};
    XNextEvent(display_, &event);
    if (event.type != ClientMessage || event.xclient.message_type != protocols ||
        static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow)
      continue;
    for (const auto& [name, window] : windows_) {
      if (window != event.xclient.window) continue;
      ++asked_[name];
      // Each matching request is counted, even for a window already destroyed by an earlier one.
      if (specs_[name].CloseWhenAsked) XDestroyWindow(display_, window);
    }
  }
  XSync(display_, False);
}

int TestWindows::Asked(const std::string& name) const {
  // at() throws std::out_of_range for a name never created.
  return asked_.at(name);
}

std::set<std::string> TestWindows::AskedNames() const {
  std::set<std::string> names;
  for (const auto& [name, count] : asked_)
    if (count > 0) names.insert(name);
  return names;
}

namespace {

bool HasProperty(Display* display, Window window, const char* name) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads one 32-bit unit of any type; true when that read yields exactly one item, as the
  // format-32 properties asked about here do.
  const int status =
      XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                         AnyPropertyType, &actual, &format, &count, &after, &data);
  if (data) XFree(data);
  return status == Success && count == 1;
}

}  // namespace

bool TestWindows::ManagerRuns() {
  return HasProperty(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
}

bool TestWindows::Managed(const std::string& name) {
  if (HasProperty(display_, windows_.at(name), "WM_STATE")) return true;
  // Not managed yet, so maps the window again in case a starting manager dropped the first
  // request.
  XMapWindow(display_, windows_.at(name));
  XSync(display_, False);
  return false;
}
