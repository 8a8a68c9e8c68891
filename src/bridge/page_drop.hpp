// Files dropped on or an image pasted into a page that is not local, handed to it as a browser would: the
// engine gives pages a file drop's types but not its files, and a pasted image no file at all, so the shell
// reads them and the page gets the events with data transfers that hold them.
#pragma once

#include <string>
#include <vector>

namespace corvanta::bridge {

struct DroppedFile {
    std::string name;   // the file's own name, no folder
    std::string type;   // its media type, empty when unknown
    std::string bytes;
};

// A script (for a script world of the shell's own, so the page's globals cannot change what it does) that
// fires dragenter and dragover at the element under (x, y) in CSS pixels, then drop when the page took
// the dragover (cancelled it) and dragleave otherwise. Every event carries one data transfer with the files.
std::string page_drop_script(const std::vector<DroppedFile>& files, double x, double y);

// A script (for the same world) that fires paste at the focused element with the file; its value is true
// when the page did not cancel the event, so the engine's own paste should follow.
std::string page_paste_script(const DroppedFile& file);

}  // namespace corvanta::bridge
