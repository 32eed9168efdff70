#!/usr/bin/python3
"""A window that drags files, for the drop test: drag_source.py X Y PATH...

Shows a 120x60 window at X,Y whose whole area is a drag source offering the paths as
text/uri-list (as a file manager does). A PATH that is already a "file:" URL is offered as it is
(the way to name a file whose name is not UTF-8). Prints "ready" once mapped, "dragging" once a
drag has begun, and "accepted" once the window under the pointer has taken the drag (a release
before that drops nothing); ends when its input closes.
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def watch_drag(_widget, context):
    print("dragging", flush=True)

    # The target's answer to a position arrives as a status the source keeps to itself: look
    # until it names an action.
    def accepted():
        if context.get_dest_window() is None or not context.get_selected_action():
            return GLib.SOURCE_CONTINUE
        print("accepted", flush=True)
        return GLib.SOURCE_REMOVE

    GLib.timeout_add(20, accepted)


def main():
    x, y, paths = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    uris = [p if p.startswith("file:") else GLib.filename_to_uri(p, None) for p in paths]
    window = Gtk.Window(title="kavel-drag-source")
    window.set_decorated(False)
    window.set_default_size(120, 60)
    window.move(x, y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="files"))
    window.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-begin", watch_drag)
    box.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    window.connect("map-event", lambda *_: print("ready", flush=True))
    GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_HUP | GLib.IO_IN,
                      lambda *_: Gtk.main_quit())
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
