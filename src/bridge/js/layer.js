// The web view layer: `ipc`, the page's one way into the web view's message channel, the answers that come
// back with call messages, and the two mouse texts that the window shell reads to move and resize windows
// without decorations.
(function (os) {
  "use strict";

  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const toText = String;
  const then = Promise.prototype.then;
  const indexOf = String.prototype.indexOf;
  const slice = String.prototype.slice;
  const toNumber = Number;
  const REPLY_FUNCTION = "__CORVANTA_REPLY__";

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

  function ignore() {
    // An answer the web view could not deliver leaves nothing to do.
  }

  // The native side answers a call message with "<callback id>:<result as JSON>", for the reply function
  // of the page script.
  function answered(answer) {
    if (typeof answer !== "string") {
      return;
    }
    const reply = window[REPLY_FUNCTION];
    const colon = apply(indexOf, answer, [":"]);
    if (typeof reply === "function" && colon > 0) {
      reply(toNumber(apply(slice, answer, [0, colon])), apply(slice, answer, [colon + 1]));
    }
  }

  function postMessage(text) {
    if (!available) {
      throw new Error("the message channel is not available in this document");
    }
    const answer = apply(channelPost, channel, [typeof text === "string" ? text : toText(text)]);
    if (answer !== undefined) {
      try {
        apply(then, answer, [answered, ignore]);
      } catch (error) {
        // A channel that answers nothing.
      }
    }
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
