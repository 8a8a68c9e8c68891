/*
 * Replaces "&", "<" and ">" with character references byte by byte, and both quote characters too
 * when quotes is Escaped; UTF-8 passes through unchanged.
 */
#include "support/markup.hpp"

namespace corvanta::markup {

std::string escape(std::string_view text, Quotes quotes) {
    const bool all = quotes == Quotes::Escaped;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += all ? "&quot;" : "\""; break;
            case '\'': out += all ? "&#39;" : "'"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace corvanta::markup
