#include "window_facts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace vigilix::testing {

namespace {

// A property's 32-bit items (longs, as Xlib hands them), none when absent.
std::vector<long> longs(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, property, 0, 1L << 24, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      !data)
    return {};
  std::vector<long> items;
  if (format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
  }
  XFree(data);
  return items;
}

}  // namespace

std::vector<WindowFacts> windowFacts(const std::string& name, const std::string& instance) {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name.c_str()), XCloseDisplay);
  if (!display) return {};
  Display* d = display.get();
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return {};
  std::vector<WindowFacts> found;
  for (unsigned int i = 0; i < count; ++i) {
    const Window window = children[i];
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.override_redirect)
      continue;
    XClassHint hint{};
    if (XGetClassHint(d, window, &hint) == 0) continue;
    const bool ours = hint.res_name && instance == hint.res_name;
    WindowFacts facts;
    if (hint.res_class) facts.className = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (!ours) continue;
    char* title = nullptr;
    if (XFetchName(d, window, &title) && title) {
      facts.title = title;
      XFree(title);
    }
    // Each icon is its width, its height, then its pixels.
    const std::vector<long> icon = longs(d, window, "_NET_WM_ICON");
    for (std::size_t at = 0; at + 2 <= icon.size();) {
      const long pixels = icon[at] * icon[at + 1];
      facts.iconPixels += static_cast<int>(pixels);
      at += 2 + static_cast<std::size_t>(pixels);
    }
    XSizeHints sizes{};
    long supplied = 0;
    if (XGetWMNormalHints(d, window, &sizes, &supplied)) {
      const bool bounded = (sizes.flags & PMaxSize) != 0;
      const bool fixed = bounded && (sizes.flags & PMinSize) != 0 &&
                         sizes.min_width == sizes.max_width && sizes.min_height == sizes.max_height;
      facts.resizable = !fixed;
    }
    // Motif's hints: flags, functions, decorations; function 1 is all, 8 minimising.
    const std::vector<long> motif = longs(d, window, "_MOTIF_WM_HINTS");
    facts.minimisable =
        motif.size() < 2 || (motif[0] & 1) == 0 || (motif[1] & 1) != 0 || (motif[1] & 8) != 0;
    facts.width = attributes.width;
    facts.height = attributes.height;
    found.push_back(std::move(facts));
  }
  if (children) XFree(children);
  return found;
}

}  // namespace vigilix::testing
