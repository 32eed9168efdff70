#!/usr/bin/python3
"""Stand-ins for desktop services a container lacks, used by scripts/desktop-session.sh.

  desktop-standins.py watcher   A StatusNotifierWatcher on the session bus, so tray icons
                                register over D-Bus (as under a real panel) and tests can reach
                                their menus.
  desktop-standins.py logind    A login manager on the system bus (DBUS_SYSTEM_BUS_ADDRESS):
                                org.freedesktop.login1.Manager at /org/freedesktop/login1, whose
                                PrepareForSleep signal tests trigger through the extra method
                                com.kavel.test.LogindControl.EmitPrepareForSleep(b). Every caller
                                belongs to session "1" (GetSessionByPID); the locks asked for
                                (Manager.LockSession, Session.Lock) are counted and read back
                                through com.kavel.test.LogindControl.LockedSessions() -> as.

Each runs until it is killed.
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

LOGIND_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="LockSession"><arg name="session_id" type="s" direction="in"/></method>
    <method name="GetSessionByPID">
      <arg name="pid" type="u" direction="in"/><arg name="object_path" type="o" direction="out"/>
    </method>
    <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
    <signal name="PrepareForShutdown"><arg name="start" type="b"/></signal>
  </interface>
  <interface name="com.kavel.test.LogindControl">
    <method name="EmitPrepareForSleep"><arg name="start" type="b" direction="in"/></method>
    <method name="LockedSessions"><arg name="sessions" type="as" direction="out"/></method>
  </interface>
</node>
"""

SESSION_ID = "1"
SESSION_PATH = "/org/freedesktop/login1/session/_31"

SESSION_XML = """
<node>
  <interface name="org.freedesktop.login1.Session">
    <method name="Lock"/>
  </interface>
</node>
"""


def serve(bus_type, name, path, xml, on_call, on_get=None):
    connection = Gio.bus_get_sync(bus_type, None)
    info = Gio.DBusNodeInfo.new_for_xml(xml)
    for interface in info.interfaces:
        connection.register_object(path, interface, on_call, on_get, None)
    loop = GLib.MainLoop()

    def lost(*_):
        print(f"desktop-standins: could not own {name}", file=sys.stderr)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE, None, lost)
    loop.run()
    return connection


def run_watcher():
    items = []  # "bus-name/object/path", as panels expect them

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # Indicators pass either their object path (bus name = sender) or a bus name.
            item = sender + service if service.startswith("/") else service + "/StatusNotifierItem"
            if item not in items:
                items.append(item)
                watch_owner(connection, item.split("/", 1)[0], item)
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (item,)))
        elif method == "RegisterStatusNotifierHost":
            connection.emit_signal(None, path, interface, "StatusNotifierHostRegistered", None)
        invocation.return_value(None)

    def watch_owner(connection, owner, item):
        def vanished(conn, _name):
            if item in items:
                items.remove(item)
                conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                 "StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
        Gio.bus_watch_name_on_connection(connection, owner, Gio.BusNameWatcherFlags.NONE, None, vanished)

    def on_get(connection, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    serve(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
          WATCHER_XML, on_call, on_get)


def run_logind():
    locked = []  # session ids, one entry per lock asked for

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "EmitPrepareForSleep":
            start = params.unpack()[0]
            connection.emit_signal(None, path, "org.freedesktop.login1.Manager", "PrepareForSleep",
                                   GLib.Variant("(b)", (start,)))
        elif method == "LockSession":
            session = params.unpack()[0]
            if session != SESSION_ID:
                invocation.return_dbus_error("org.freedesktop.login1.NoSuchSession",
                                             f"No session '{session}' known")
                return
            locked.append(session)
        elif method == "GetSessionByPID":
            invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))
            return
        elif method == "Lock":
            locked.append(SESSION_ID)
        elif method == "LockedSessions":
            invocation.return_value(GLib.Variant("(as)", (locked,)))
            return
        invocation.return_value(None)

    connection = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    for interface in Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces:
        connection.register_object(SESSION_PATH, interface, on_call, None, None)
    serve(Gio.BusType.SYSTEM, "org.freedesktop.login1", "/org/freedesktop/login1", LOGIND_XML, on_call)


def main():
    commands = {"watcher": run_watcher, "logind": run_logind}
    if len(sys.argv) != 2 or sys.argv[1] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    commands[sys.argv[1]]()
    return 0


if __name__ == "__main__":
    sys.exit(main())
