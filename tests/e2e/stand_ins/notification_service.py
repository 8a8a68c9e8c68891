"""A stand-in for the desktop's notification service on the test's session bus: records every call as a JSON
line in the file named by its first argument, and clicks each notification it is shown (ActionInvoked with
"default") once it has answered the Notify call. Run with the system's python3 (dbus and gi)."""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Service(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_id = 7

    def write(self, entry):
        with open(self.record, "a") as f:
            f.write(json.dumps(entry) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        number = self.next_id
        self.next_id += 1
        self.write({"call": "Notify", "id": number, "app_name": str(app_name), "app_icon": str(app_icon),
                    "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
                    "desktop_entry": str(hints.get("desktop-entry", ""))})
        # After the answer has reached the caller, as a user's click would be.
        GLib.timeout_add(300, lambda: self.ActionInvoked(number, "default") and False)
        return number

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, number):
        self.write({"call": "CloseNotification", "id": int(number)})
        self.NotificationClosed(number, 3)

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body", "body-markup"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ["stand-in", "test", "1", "1.2"]

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, number, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, number, reason):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (held while running)
    Service(bus, sys.argv[1])
    with open(sys.argv[1], "a") as f:
        f.write(json.dumps({"call": "ready"}) + "\n")
    GLib.MainLoop().run()


main()
