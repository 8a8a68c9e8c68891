/*
 * Builds JavaScript source text that rebuilds shell-read files inside a page. transfer_of embeds
 * each file as a name, type and base64 triple, and makes the script assemble a DataTransfer of
 * File objects from them. page_drop_script wraps that in drag events at a point, and
 * page_paste_script wraps it in a paste event at the focused element.
 */
#include "bridge/page_drop.hpp"

#include <cmath>
#include <cstdio>

#include "bridge/call.hpp"
#include "support/base64.hpp"

namespace corvanta::bridge {
namespace {

// Non-finite coordinates become 0, and every value is printed with two decimals. For example, NaN
// gives "0.00" and 100.5 gives "100.50".
std::string number(double value) {
    if (!std::isfinite(value)) value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Defines `transfer`, a data transfer holding the files.
std::string transfer_of(const std::vector<DroppedFile>& files) {
    std::string list = "[";
    for (const DroppedFile& file : files) {
        // A comma goes before every entry but the first, detected by the list being longer than
        // its opening "[".
        if (list.size() > 1) list += ",";
        // Name and type become JSON string literals. The bytes go through base64 so that any
        // binary content fits in the script, and the script decodes them with atob and charCodeAt
        // one byte at a time.
        list += "[" + json_string(file.name) + "," + json_string(file.type) + ",\"" + base64::encode(file.bytes) + "\"]";
    }
    list += "]";
    return "  const transfer = new DataTransfer();\n"
           "  for (const [name, type, data] of " + list + ") {\n"
           "    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));\n"
           "    transfer.items.add(new File([bytes], name, { type }));\n"
           "  }\n";
}

}  // namespace

std::string page_drop_script(const std::vector<DroppedFile>& files, double x, double y) {
    // fire returns dispatchEvent's result, which is false when the page cancelled the dragover;
    // that result picks drop over dragleave.
    return "(() => {\n" + transfer_of(files) +
           "  transfer.dropEffect = \"copy\";\n"
           "  const clientX = " + number(x) + ", clientY = " + number(y) + ";\n"
           "  const target = document.elementFromPoint(clientX, clientY) || document.body || document.documentElement;\n"
           "  if (!target) return;\n"
           "  const fire = (type) => target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true,\n"
           "    composed: true, clientX, clientY, dataTransfer: transfer }));\n"
           "  fire(\"dragenter\");\n"
           "  fire(fire(\"dragover\") ? \"dragleave\" : \"drop\");\n"
           "})();\n";
}

std::string page_paste_script(const DroppedFile& file) {
    // With no target the script's value is true, so the engine's paste still goes ahead.
    return "(() => {\n" + transfer_of({file}) +
           "  const target = document.activeElement || document.body || document.documentElement;\n"
           "  if (!target) return true;\n"
           "  return target.dispatchEvent(new ClipboardEvent(\"paste\", { bubbles: true, cancelable: true, composed: true,\n"
           "    clipboardData: transfer }));\n"
           "})();\n";
}

}  // namespace corvanta::bridge
