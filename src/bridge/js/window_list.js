// The window list: the labels of the windows open when this window was prepared, and its own. The native
// side rewrites `__windows` in every window as windows come and go.
(function (windows, currentWindow) {
  "use strict";

  Object.defineProperty(window, "__CORVANTA_METADATA__", {
    value: { __windows: windows, __currentWindow: currentWindow },
  });
})(__CORVANTA_TEMPLATE_WINDOWS__, __CORVANTA_TEMPLATE_CURRENT_WINDOW__);
