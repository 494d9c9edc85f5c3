#include "tray_screen/xvfb_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vigilix::testing {

namespace {

struct TopLevel {
  Window id;
  XWindowAttributes attributes;
};

std::vector<TopLevel> mappedTopLevels(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<TopLevel> found;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return found;
  }
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      found.push_back({children[i], attributes});
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Windows of other clients come and go between two requests; Xlib's own
// handler would end the test process on the BadWindow that follows.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XvfbScreen::XvfbScreen(int width, int height)
    : server_(width, height), width_(width), height_(height) {
  displayVariable_.set("DISPLAY", server_.name());
  XSetErrorHandler(ignoreError);
  connection_ = XOpenDisplay(server_.name().c_str());
  if (connection_ == nullptr)
    throw std::runtime_error("cannot open " + server_.name() + ":\n" + log());
}

XvfbScreen::~XvfbScreen() {
  if (connection_ != nullptr) XCloseDisplay(connection_);
}

Screenshot XvfbScreen::capture() const {
  Screenshot shot;
  XImage* image =
      XGetImage(connection_, DefaultRootWindow(connection_), 0, 0, static_cast<unsigned>(width_),
                static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = width_;
  shot.height = height_;
  shot.rgb.reserve(static_cast<std::size_t>(width_) * height_ * 3);
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < height_; ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(image->data) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
    for (int x = 0; x < width_; ++x) {
      // The server's own layout read directly: XGetPixel per pixel is slow
      // enough to matter when the screen is watched until it settles.
      unsigned long pixel = 0;
      if (direct) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        pixel = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
      } else {
        pixel = XGetPixel(image, x, y);
      }
      shot.rgb.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
      shot.rgb.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
      shot.rgb.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
    }
  }
  XDestroyImage(image);
  return shot;
}

std::set<std::uint64_t> XvfbScreen::popupWindows() const {
  std::set<std::uint64_t> popups;
  for (const TopLevel& window : mappedTopLevels(connection_)) {
    if (window.attributes.override_redirect) popups.insert(window.id);
  }
  return popups;
}

namespace {

std::string titleOf(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return std::string();
  std::string title = name;
  XFree(name);
  return title;
}

bool hasClass(Display* display, Window window, const std::string& className) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return false;
  const bool matches = (hint.res_class != nullptr && className == hint.res_class) ||
                       (hint.res_name != nullptr && className == hint.res_name);
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return matches;
}

// `window`, or the client a window manager's frame holds, when it is of the class.
std::optional<Window> clientOfClass(Display* display, Window window, const std::string& className,
                                    int depth = 0) {
  if (hasClass(display, window, className)) return window;
  if (depth == 3) return std::nullopt;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i)
    found = clientOfClass(display, children[i], className, depth + 1);
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<Window> windowProperty(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) != Success)
    return std::nullopt;
  std::optional<Window> value;
  if (data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
    value = *reinterpret_cast<Window*>(data);
  if (data != nullptr) XFree(data);
  return value;
}

}  // namespace

std::vector<ScreenWindow> XvfbScreen::windowsOfClass(const std::string& className) const {
  std::vector<ScreenWindow> windows;
  for (const TopLevel& window : mappedTopLevels(connection_)) {
    const auto client = clientOfClass(connection_, window.id, className);
    if (!client) continue;
    XWindowAttributes attributes = window.attributes;
    int x = attributes.x, y = attributes.y;
    Window child = 0;
    if (*client != window.id &&
        (XGetWindowAttributes(connection_, *client, &attributes) == 0 ||
         !XTranslateCoordinates(connection_, *client, DefaultRootWindow(connection_), 0, 0, &x, &y,
                                &child)))
      continue;
    windows.push_back({ScreenBox{x, y, attributes.width, attributes.height},
                       titleOf(connection_, *client), window.attributes.override_redirect != 0});
  }
  return windows;
}

bool XvfbScreen::hasWindowManager() const {
  const Atom check = XInternAtom(connection_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto manager = windowProperty(connection_, DefaultRootWindow(connection_), check);
  return manager && windowProperty(connection_, *manager, check) == manager;
}

std::optional<ScreenBox> XvfbScreen::windowOfClass(const std::string& className) const {
  const auto windows = windowsOfClass(className);
  if (windows.empty()) return std::nullopt;
  return windows.front().box;
}

std::string XvfbScreen::log() const { return server_.log(); }

}  // namespace vigilix::testing
