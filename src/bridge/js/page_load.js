// The page-load notice, sent once per document by the frame that can call the bridge.
(function () {
  "use strict";

  if (typeof window.__CORVANTA_INVOKE__ === "function") {
    window.__CORVANTA_INVOKE__("__initialized", { url: window.location.href });
  }
})();
