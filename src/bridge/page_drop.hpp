// Files dropped on a page that is not local, handed to it as a browser would: the engine gives such pages
// the drop's types but not its files, so the shell reads the files and the page gets drag events whose
// data transfer holds them.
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

}  // namespace corvanta::bridge
