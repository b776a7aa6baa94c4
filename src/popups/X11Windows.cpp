/*
 * Reads the desktop's top-level client windows into TPopupWindow records, asks windows to close
 * through WM_DELETE_WINDOW and reports which ones had the focus, over one Xlib connection per
 * TX11Windows. Errors from windows that vanished are ignored. A lost connection sets lost_ through
 * the exit handler instead of ending the process, and List, Close and TakeFocused then throw so
 * the caller stops. Property reads go through Property, which caps their size and frees the data
 * through XData.
 */
#include "popups/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Windows vanish between two requests: their errors mean nothing to the popup killer, and the
// default handler would end the process.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

// A lost connection (the X server ended) would make Xlib end the whole process; only the popup
// killer needs the display, so it stops and the downloads go on.
int KeepRunning(Display*) {
  return 0;
}

// Registered in the constructor with the address of lost_.
void MarkLost(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}

// Property reads are bounded: no window makes the killer hold more than this.
constexpr long kMaxPropertyLongs = 64 * 1024;
// A reparenting window manager nests the client a few levels down at most.
constexpr int kMaxFrameDepth = 3;

struct XFreer {
  // XFree is skipped for null data.
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};
using XData = std::unique_ptr<unsigned char, XFreer>;

// A property's items (8, 16 or 32 bits as the property says; 32 bits come as longs).
XData Property(Display* display, Window window, Atom property, Atom type, unsigned long& count,
               int& format) {
  Atom actual = None;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  count = 0;
  format = 0;
  // Reads up to kMaxPropertyLongs 32-bit units from offset 0 without deleting the property;
  // whatever lies beyond is counted in after and left unread. An actual type of None means the
  // property does not exist.
  if (XGetWindowProperty(display, window, property, 0, kMaxPropertyLongs, False, type, &actual,
                         &format, &count, &after, &data) != Success ||
      actual == None) {
    if (data) XFree(data);
    count = 0;
    return nullptr;
  }
  return XData(data);
}

std::vector<unsigned long> Longs(Display* display, Window window, Atom property, Atom type) {
  unsigned long count = 0;
  int format = 0;
  XData data = Property(display, window, property, type, count, format);
  // Xlib hands 32-bit items over as an array of long, whatever the width of long, hence the cast;
  // any other format reads as missing.
  if (!data || format != 32) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(data.get());
  return std::vector<unsigned long>(items, items + count);
}

bool HasProperty(Display* display, Window window, Atom property) {
  unsigned long count = 0;
  int format = 0;
  // Any type counts, since the property is read only to see whether it exists.
  return Property(display, window, property, AnyPropertyType, count, format) != nullptr;
}

}  // namespace

TX11Windows::TX11Windows() {
  // Both handlers are process-wide in Xlib, so they cover every connection of the process, not
  // just this one.
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(KeepRunning);
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("cannot open the X display");
  // Set after the open because it needs the display; lost_ is written from inside Xlib calls made
  // through this object.
  XSetIOErrorExitHandler(display_, MarkLost, &lost_);
}

void TX11Windows::ThrowIfLost() const {
  // Called at the end of List, Close and TakeFocused, so a connection lost mid-pass becomes one
  // exception for the caller.
  if (lost_) throw std::runtime_error("the X display went away");
}

TX11Windows::~TX11Windows() {
  if (display_) XCloseDisplay(display_);
}

unsigned long TX11Windows::Intern(const char* name) {
  // False creates the atom if the server does not know it yet.
  return XInternAtom(display_, name, False);
}

int TX11Windows::ScreenWidth() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}

int TX11Windows::ScreenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

std::vector<unsigned long> TX11Windows::Clients() {
  const Window root = DefaultRootWindow(display_);
  const std::vector<unsigned long> listed =
      Longs(display_, root, Intern("_NET_CLIENT_LIST"), XA_WINDOW);
  // An EWMH manager's _NET_CLIENT_LIST is used as it is; only without one are the root's children
  // searched.
  if (!listed.empty()) return listed;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root, &rootReturn, &parent, &children, &count)) return {};
  std::vector<unsigned long> clients;
  const Atom wmState = Intern("WM_STATE");
  // Under a reparenting manager the client is the frame's descendant that has WM_STATE; without
  // a manager the top-level window is the client.
  const std::function<Window(Window, int)> client = [&](Window window, int depth) -> Window {
    // Depth starts at 0 for a child of the root, so windows down to three levels below it are
    // checked for WM_STATE.
    if (HasProperty(display_, window, wmState)) return window;
    if (depth >= kMaxFrameDepth) return 0;
    Window r = 0, p = 0;
    Window* inner = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display_, window, &r, &p, &inner, &n)) {
      // The search is depth-first, and the first match wins.
      for (unsigned int i = 0; i < n && !found; ++i) found = client(inner[i], depth + 1);
      if (inner) XFree(inner);
    }
    return found;
  };
  for (unsigned int i = 0; i < count; ++i) {
    const Window inner = client(children[i], 0);
    // A top-level window with no WM_STATE below it is kept as it is, as happens when no window
    // manager runs.
    clients.push_back(inner ? inner : children[i]);
  }
  if (children) XFree(children);
  return clients;
}

bool TX11Windows::Read(unsigned long window, TPopupWindow& out,
                       const std::function<bool(const std::string&)>& wanted) {
  // Reset first, so a false return leaves no fields from an earlier window.
  out = TPopupWindow{};
  out.Id = window;
  XClassHint hint{};
  if (!XGetClassHint(display_, window, &hint)) return false;
  out.Class = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  // The class is checked before any other request, so unwatched windows cost only the class hint
  // read.
  if (!wanted(out.Class)) return false;

  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  out.OverrideRedirect = attributes.override_redirect;
  out.Viewable = attributes.map_state == IsViewable;
  Window child = 0;
  int x = 0, y = 0;
  // Gives the client's origin in root coordinates, and fails if the window vanished.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
    return false;
  // Outer rectangle: the frame's extents around the client.
  const std::vector<unsigned long> extents =
      Longs(display_, window, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL);
  long left = 0, right = 0, top = 0, bottom = 0;
  if (extents.size() == 4) {
    left = static_cast<long>(extents[0]);
    right = static_cast<long>(extents[1]);
    top = static_cast<long>(extents[2]);
    bottom = static_cast<long>(extents[3]);
  }
  // Example: a client at x=100 with a left extent of 5 and a border of 1 gives Left 94; width 400
  // with extents of 5 and 5 gives Width 400 + 10 + 2 = 412.
  out.Left = x - static_cast<int>(left) - attributes.border_width;
  out.Top = y - static_cast<int>(top) - attributes.border_width;
  out.Width = attributes.width + static_cast<int>(left + right) + 2 * attributes.border_width;
  out.Height = attributes.height + static_cast<int>(top + bottom) + 2 * attributes.border_width;

  const std::vector<unsigned long> state =
      Longs(display_, window, Intern("WM_STATE"), AnyPropertyType);
  // WM_STATE's first item is the ICCCM state; _NET_WM_STATE_HIDDEN also counts as minimised.
  out.Minimised = !state.empty() && state[0] == IconicState;
  for (const unsigned long item : Longs(display_, window, Intern("_NET_WM_STATE"), XA_ATOM))
    if (item == Intern("_NET_WM_STATE_HIDDEN")) out.Minimised = true;
  Window transientFor = 0;
  // A hint that names no window does not make the window transient.
  out.Transient = XGetTransientForHint(display_, window, &transientFor) && transientFor != 0;
  const std::vector<unsigned long> types =
      Longs(display_, window, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM);
  // Only the first listed type counts; a window without the property stays Normal.
  if (!types.empty()) {
    const unsigned long type = types[0];
    if (type == Intern("_NET_WM_WINDOW_TYPE_NORMAL")) {
      out.Type = TPopupWindow::TType::Normal;
    } else if (type == Intern("_NET_WM_WINDOW_TYPE_DIALOG")) {
      out.Type = TPopupWindow::TType::Dialog;
    } else if (type == Intern("_NET_WM_WINDOW_TYPE_UTILITY")) {
      out.Type = TPopupWindow::TType::Utility;
    } else if (type == Intern("_NET_WM_WINDOW_TYPE_NOTIFICATION")) {
      out.Type = TPopupWindow::TType::Notification;
    } else if (type == Intern("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU") ||
               type == Intern("_NET_WM_WINDOW_TYPE_POPUP_MENU") ||
               type == Intern("_NET_WM_WINDOW_TYPE_MENU")) {
      out.Type = TPopupWindow::TType::Menu;
    } else {
      out.Type = TPopupWindow::TType::Other;
    }
  }
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display_, window, &protocols, &count)) {
    const Atom deleteWindow = Intern("WM_DELETE_WINDOW");
    for (int i = 0; i < count; ++i)
      if (protocols[i] == deleteWindow) out.AcceptsDelete = true;
    XFree(protocols);
  }

  unsigned long length = 0;
  int format = 0;
  XData name =
      Property(display_, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), length, format);
  // _NET_WM_NAME as UTF8_STRING comes first; failing that, WM_NAME of any 8-bit type is used.
  if (!name || format != 8)
    name = Property(display_, window, XA_WM_NAME, AnyPropertyType, length, format);
  if (name && format == 8)
    out.Title.assign(reinterpret_cast<const char*>(name.get()),
                     std::min<unsigned long>(length, 1024));
  return true;
}

std::vector<TPopupWindow> TX11Windows::List(const std::function<bool(const std::string&)>& wanted) {
  std::vector<TPopupWindow> windows;
  // A window that vanished or is not wanted fails Read and is left out.
  for (const unsigned long id : Clients()) {
    TPopupWindow window;
    if (Read(id, window, wanted)) windows.push_back(std::move(window));
  }
  // The check comes after the pass, so a lost connection ends in an exception rather than a
  // returned list.
  ThrowIfLost();
  return windows;
}

bool TX11Windows::Close(uint64_t id) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = Intern("WM_PROTOCOLS");
  event.xclient.format = 32;
  // This is the WM_DELETE_WINDOW client message: data[0] names the protocol, data[1] the time.
  event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // Sent straight to the client with an empty event mask; true means Xlib sent it, not that the
  // window closed.
  const bool sent = XSendEvent(display_, id, False, NoEventMask, &event) != 0;
  // XSync flushes the request and lets a lost connection surface before ThrowIfLost.
  XSync(display_, False);
  ThrowIfLost();
  return sent;
}

void TX11Windows::Watch(uint64_t id) {
  // Sets this connection's event mask on the window to focus changes only; the events are
  // collected by TakeFocused.
  XSelectInput(display_, id, FocusChangeMask);
}

std::set<uint64_t> TX11Windows::TakeFocused() {
  std::set<uint64_t> focused;
  // Bounded: a storm of events is taken at the next pass.
  for (int i = 0; i < 4096 && XPending(display_) > 0; ++i) {
    XEvent event{};
    XNextEvent(display_, &event);
    if (event.type == FocusIn && event.xfocus.detail != NotifyPointer)
      focused.insert(event.xfocus.window);
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  const Window root = DefaultRootWindow(display_);
  // The current focus and its ancestors below the root are added, up to 16 levels, so a client
  // counts when the focus sits on one of its children.
  for (int depth = 0; depth < 16 && focus != None && focus != PointerRoot && focus != root;
       ++depth) {
    focused.insert(focus);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, focus, &rootReturn, &parent, &children, &count)) break;
    if (children) XFree(children);
    focus = parent;
  }
  // _NET_ACTIVE_WINDOW adds the window the manager reports as active.
  for (const unsigned long active : Longs(display_, root, Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW))
    if (active != None) focused.insert(active);
  ThrowIfLost();
  return focused;
}
