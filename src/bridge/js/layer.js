// The web view layer: `ipc`, the page's one way into the web view's message channel, and the two mouse
// texts that the window shell reads to move and resize windows without decorations.
(function (os) {
  "use strict";

  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const toText = String;

  // Taken before any page script runs: a page that later replaces the channel objects never receives what
  // the bridge posts through them.
  let channel;
  try {
    channel = os === "windows" ? window.chrome.webview : window.webkit.messageHandlers.corvanta;
  } catch (error) {
    channel = undefined;
  }
  const channelPost = channel === undefined || channel === null ? undefined : channel.postMessage;
  const available = typeof channelPost === "function";

  function postMessage(text) {
    if (!available) {
      throw new Error("the message channel is not available in this document");
    }
    apply(channelPost, channel, [typeof text === "string" ? text : toText(text)]);
  }

  defineProperty(window, "ipc", { value: freeze({ postMessage: freeze(postMessage) }), enumerable: true });

  if (available) {
    window.addEventListener("mousedown", (event) => {
      if (event.buttons === 1) {
        postMessage("__corvanta_mousedown");
      }
    });
    window.addEventListener("mousemove", () => {
      postMessage("__corvanta_mousemove");
    });
  }
})(__CORVANTA_TEMPLATE_OS__);
