#!/usr/bin/python3
# A small drag source for the drop tests: a GTK window at (x, y) whose label drags the given
# file names as text/uri-list (raw URIs, so the test chooses exactly what is offered). It writes
# "ready" into the marker file once it is shown, and quits when a drag ends. An argument "@<file>"
# stands for the URIs in that file, one a line (more than a command line holds).
#   dnd_source.py <x> <y> <marker file> <uri> [<uri> ...]
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, marker = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
uris = []
for arg in sys.argv[4:]:
    if arg.startswith("@"):
        with open(arg[1:]) as listed:
            uris.extend(line.rstrip("\n") for line in listed if line.strip())
    else:
        uris.append(arg)

window = Gtk.Window(title="drag source")
window.set_decorated(False)
window.move(x, y)
window.set_default_size(120, 60)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_get(_widget, _context, data, _info, _time):
    data.set_uris(uris)


def on_end(_widget, _context):
    GLib.timeout_add(200, Gtk.main_quit)


def on_shown(_widget, _event):
    with open(marker, "w") as f:
        f.write("ready\n")
    return False


box.connect("drag-data-get", on_get)
box.connect("drag-end", on_end)
window.connect("map-event", on_shown)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.timeout_add_seconds(30, Gtk.main_quit)
Gtk.main()
