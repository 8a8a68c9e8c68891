#include "platform/download_names.hpp"

namespace corvanta {

std::string download_file_name(std::string_view suggested) {
    size_t slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    std::string name;
    for (char c : suggested)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) name = "download";
    // Room for " (9999)" within the usual 255-byte limit, cut on a UTF-8 boundary.
    if (name.size() > 240) {
        size_t cut = 240;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name;
}

std::string numbered_file_name(const std::string& name, unsigned attempt) {
    if (attempt == 0) return name;
    size_t dot = name.rfind('.');
    // ".tar.gz" style double extensions keep both parts after the number.
    if (dot != std::string::npos && dot >= 4 && name.compare(dot - 4, 4, ".tar") == 0) dot -= 4;
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(attempt) + ")" + name.substr(dot);
}

}  // namespace corvanta
