#!/usr/bin/python3
"""Reads and acts on the program's windows through the desktop's accessibility
bus, from outside the program, as a screen reader or voice control does.

  atspi_probe.py enable              switch the screen reader on (org.a11y.Status)
  atspi_probe.py tree TITLE          the window titled TITLE, then every element of it,
                                     one a line: role|name|value|description|states
                                     (states with "label for" on a label tied to a control)
  atspi_probe.py press TITLE NAME    the Press action of the control NAME
  atspi_probe.py menu TITLE NAME WIDTH HEIGHT
                                     presses NAME, then the menu the focus moves into: the
                                     menu's line (its states with "on screen" when it lies
                                     wholly on the WIDTH x HEIGHT screen, "under its button"
                                     when it opened there), then its items' lines
  atspi_probe.py focus TITLE NAME    moves the keyboard focus to the control NAME
  atspi_probe.py select TITLE ROW    select a row of the window's first table
  atspi_probe.py scroll TITLE FRACTION     move the window's scroll bar
  atspi_probe.py windows             the program's windows' titles
  atspi_probe.py gone TITLE          waits until no window is titled TITLE

Each waits up to PROBE_PATIENCE seconds for what it looks for; exits 1 when
it never shows (scroll: 3 when the window shows without a scroll bar).
"""
import os
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# The interface getters this library's version marks as deprecated are the ones it has.
warnings.filterwarnings("ignore", category=DeprecationWarning)
PATIENCE = float(os.environ.get("PROBE_PATIENCE", "30"))
APPLICATION = "Vigilix"
STATES = [
    ("enabled", Atspi.StateType.ENABLED),
    ("focused", Atspi.StateType.FOCUSED),
    ("checked", Atspi.StateType.CHECKED),
    ("selected", Atspi.StateType.SELECTED),
    ("expandable", Atspi.StateType.EXPANDABLE),
    ("expanded", Atspi.StateType.EXPANDED),
]


def enable():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for prop in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def application():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app.get_name() == APPLICATION:
            return app
    return None


def windows():
    app = application()
    return list(children(app)) if app else []


def window(title):
    for w in windows():
        if w.get_name() == title:
            return w
    return None


def value(node):
    """A number's value, the text it holds, or both where they differ ("540 09:00"); a
    table's first column; a scroll bar's place and its end ("120 of 412")."""
    if node.get_role() == Atspi.Role.TABLE:
        table = node.get_table_iface()
        cells = (table.get_accessible_at(row, 0) for row in range(table.get_n_rows()))
        return "; ".join(cell.get_name() for cell in cells if cell is not None)
    parts = []
    shown = node.get_value_iface()
    if shown is not None and node.get_role() == Atspi.Role.SCROLL_BAR:
        return "%g of %g" % (shown.get_current_value(), shown.get_maximum_value())
    if shown is not None:
        parts.append("%g" % shown.get_current_value())
    text = node.get_text_iface()
    if text is not None:
        words = text.get_text(0, text.get_character_count()).replace("\n", " ")
        if words and words not in parts:
            parts.append(words)
    return " ".join(parts)


def states(node):
    held = node.get_state_set()
    names = [name for name, state in STATES if held.contains(state)]
    # A label tied to a control, which a screen reader reads with it, not with the window.
    if any(r.get_relation_type() == Atspi.RelationType.LABEL_FOR for r in node.get_relation_set()):
        names.append("label for")
    return ",".join(names)


def walk(node, out):
    out.append(node)
    role = node.get_role()
    # A combo box's list and a table's cells are read through their owner.
    if role in (Atspi.Role.COMBO_BOX, Atspi.Role.TABLE):
        return
    for child in children(node):
        walk(child, out)


def elements(title):
    w = window(title)
    if w is None:
        return []
    out = []
    for child in children(w):
        walk(child, out)
    return out


def line(node, extra=""):
    return "|".join([node.get_role_name(), node.get_name().replace("\n", " "), value(node),
                     node.get_description().replace("\n", " "), states(node) + extra])


def placed(menu, button, width, height):
    """Where the menu stands: "on screen" when wholly on the screen, "under its button"
    when its top left corner is at the button's bottom left one."""
    shown = menu.get_extents(Atspi.CoordType.SCREEN)
    below = button.get_extents(Atspi.CoordType.SCREEN)
    words = ""
    if (shown.width > 0 and shown.height > 0 and shown.x >= 0 and shown.y >= 0
            and shown.x + shown.width <= width and shown.y + shown.height <= height):
        words += ",on screen"
    if abs(shown.x - below.x) <= 4 and abs(shown.y - (below.y + below.height)) <= 4:
        words += ",under its button"
    return words


def focused_menu(title, name):
    """Presses NAME and follows the focus events, as a screen reader does, until the
    focus is in a menu; the menu and the control pressed, else None for both."""
    menus = (Atspi.Role.MENU, Atspi.Role.POPUP_MENU)
    landed = []

    def heard(event):
        parent = event.source.get_parent() if event.detail1 else None
        if parent is not None and parent.get_role() in menus:
            landed.append(parent)

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:focused")
    node = await_(lambda: find(title, name))
    if node is None or not press(node):
        return None, None
    context = GLib.MainContext.default()
    deadline = time.monotonic() + PATIENCE
    while not landed and time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)
    listener.deregister("object:state-changed:focused")
    return (landed[0], node) if landed else (None, None)


def actions(node):
    action = node.get_action_iface()
    return action.get_n_actions() if action is not None else 0


def find(title, name):
    """The control named NAME: one that acts, not the label that names it."""
    for node in elements(title):
        if node.get_name() == name and actions(node):
            return node
    return None


def find_focusable(title, name):
    """The element named NAME that can take the keyboard focus."""
    for node in elements(title):
        if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.FOCUSABLE):
            return node
    return None


def await_(what):
    deadline = time.monotonic() + PATIENCE
    while True:
        found = what()
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.05)


def press(node):
    action = node.get_action_iface()
    for i in range(action.get_n_actions()):
        if action.get_action_name(i).lower() in ("press", "click", "toggle"):
            return action.do_action(i)
    return False


def main(argv):
    command = argv[1]
    if command == "enable":
        enable()
        return 0
    if command == "windows":
        found = await_(windows)
        for w in found:
            print(w.get_name())
        return 0 if found else 1
    title = argv[2]
    if command == "gone":
        return 0 if await_(lambda: window(title) is None) else 1
    if command == "tree":
        found = await_(lambda: elements(title))
        if found:
            print(line(window(title)))
        for node in found:
            print(line(node))
        return 0 if found else 1
    if command == "press":
        node = await_(lambda: find(title, argv[3]))
        return 0 if node is not None and press(node) else 1
    if command == "menu":
        menu, button = focused_menu(title, argv[3])
        if menu is None:
            return 1
        print(line(menu, placed(menu, button, int(argv[4]), int(argv[5]))))
        for item in children(menu):
            print(line(item))
        return 0
    if command == "focus":
        node = await_(lambda: find_focusable(title, argv[3]))
        return 0 if node is not None and node.get_component_iface().grab_focus() else 1
    if command == "select":
        node = await_(lambda: next((n for n in elements(title)
                                    if n.get_role() == Atspi.Role.TABLE), None))
        table = node.get_table_iface() if node is not None else None
        return 0 if table is not None and table.add_row_selection(int(argv[3])) else 1
    if command == "scroll":
        shown = await_(lambda: elements(title))
        node = next((n for n in shown if n.get_role() == Atspi.Role.SCROLL_BAR), None)
        if node is None:
            return 3
        bar = node.get_value_iface()
        lowest, highest = bar.get_minimum_value(), bar.get_maximum_value()
        return 0 if bar.set_current_value(lowest + (highest - lowest) * float(argv[3])) else 1
    print("unknown command " + command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
