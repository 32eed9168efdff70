#!/usr/bin/python3
"""Drives the stand-ins of scripts/desktop-session.sh from tests.

  desktop-ctl.py sleep | resume      logind emits PrepareForSleep(true | false)
  desktop-ctl.py tray-wait [SECONDS] waits until a tray icon is registered (default 10 s)
  desktop-ctl.py tray-menu           prints the first tray icon's menu as JSON lines
                                     {"id": N, "label": TEXT, "enabled": BOOL}
  desktop-ctl.py tray-click LABEL    sends "clicked" to the menu item with that label

Exit status 0 on success, 1 when the thing asked for is not there, 2 on bad usage.
"""
import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def call(bus, dest, path, interface, method, params=None, reply=None):
    return bus.call_sync(dest, path, interface, method, params,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def emit_sleep(start):
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    call(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "com.kavel.test.LogindControl",
         "EmitPrepareForSleep", GLib.Variant("(b)", (start,)))
    return 0


def registered_items(bus):
    value = call(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                 "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")),
                 "(v)")
    return value.unpack()[0]


def first_menu(bus):
    items = registered_items(bus)
    if not items:
        return None
    name, path = items[0].split("/", 1)
    menu = call(bus, name, "/" + path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
    return name, menu


def menu_entries(bus, name, menu):
    layout = call(bus, name, menu, "com.canonical.dbusmenu", "GetLayout",
                  GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()[1]
    entries = []

    def walk(node):
        item_id, props, children = node
        if item_id != 0 and props.get("type") != "separator":
            entries.append({"id": item_id, "label": props.get("label", ""),
                            "enabled": props.get("enabled", True)})
        for child in children:
            walk(child)

    walk(layout)
    return entries


def tray_wait(seconds):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if registered_items(bus):
                return 0
        except GLib.Error:
            pass
        time.sleep(0.1)
    return 1


def tray_menu():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    found = first_menu(bus)
    if found is None:
        return 1
    for entry in menu_entries(bus, *found):
        print(json.dumps(entry))
    return 0


def tray_click(label):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    found = first_menu(bus)
    if found is None:
        return 1
    name, menu = found
    for entry in menu_entries(bus, name, menu):
        if entry["label"].replace("_", "") == label:
            call(bus, name, menu, "com.canonical.dbusmenu", "Event",
                 GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("s", ""), 0)))
            return 0
    return 1


def main(argv):
    if len(argv) == 2 and argv[1] in ("sleep", "resume"):
        return emit_sleep(argv[1] == "sleep")
    if len(argv) in (2, 3) and argv[1] == "tray-wait":
        return tray_wait(float(argv[2]) if len(argv) == 3 else 10.0)
    if len(argv) == 2 and argv[1] == "tray-menu":
        return tray_menu()
    if len(argv) == 3 and argv[1] == "tray-click":
        return tray_click(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
