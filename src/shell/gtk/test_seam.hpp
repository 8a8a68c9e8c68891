// Where the end-to-end tests' hooks attach to the shell. The product leaves the seam empty; only the test
// variants link the hook library that fills it (shell/test_probe.hpp), so no test code ships.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/file_drop.hpp"

namespace corvanta::shell::gtk {

struct TestSeam {
    // Each window's web view once it is set up; drops are its drop handlers, null when it takes no drops.
    void (*window_built)(WebKitWebView* view, const DropHandlers* drops) = nullptr;
};

TestSeam& test_seam();

}  // namespace corvanta::shell::gtk
