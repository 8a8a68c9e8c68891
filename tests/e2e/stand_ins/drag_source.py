"""A test X client that offers files by drag and drop (XDND): a window at the given position that starts a
drag of the given files when the left button is pressed and moved. Run with the system's python3 (gi).
Arguments: x y file..."""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, files = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
window = Gtk.Window(title="Drag source")
window.set_decorated(False)
window.set_default_size(120, 120)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_get(widget, context, selection, info, time):
    selection.set_uris([GLib.filename_to_uri(f, None) for f in files])


box.connect("drag-data-get", on_get)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
