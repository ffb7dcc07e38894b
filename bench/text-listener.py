#!/usr/bin/python3
"""A screen reader's listener for the window benchmark: turns accessibility on
(org.a11y.Bus on the session bus) as a screen reader does, registers for the
text-change events of every application, and counts what arrives.

Prints "ready" once it listens, and on SIGTERM, SIGINT or after --timeout
seconds "events N bytes B largest L" (B the UTF-8 bytes of the events' text,
L those of the largest event) and ends.
"""
import argparse
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402


def turn_accessibility_on() -> None:
    """Sets the bus's status as a screen reader does, so that toolkits connect."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for name in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)


class TextCount:
    def __init__(self) -> None:
        self.events = 0
        self.bytes = 0
        self.largest = 0

    def __call__(self, event) -> None:
        self.events += 1
        if isinstance(event.any_data, str):
            size = len(event.any_data.encode("utf-8", "surrogatepass"))
            self.bytes += size
            self.largest = max(self.largest, size)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--timeout", type=float, default=900, help="seconds to listen at most")
    args = parser.parse_args()

    turn_accessibility_on()
    count = TextCount()
    pyatspi.Registry.registerEventListener(count, "object:text-changed")

    def stop(*_) -> bool:
        pyatspi.Registry.stop()
        return GLib.SOURCE_REMOVE

    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_HIGH, number, stop)
    GLib.timeout_add(int(args.timeout * 1000), stop)

    def announce() -> bool:
        print("ready", flush=True)
        return GLib.SOURCE_REMOVE

    GLib.idle_add(announce)
    pyatspi.Registry.start()
    print("events %d bytes %d largest %d" % (count.events, count.bytes, count.largest), flush=True)


if __name__ == "__main__":
    sys.exit(main())
