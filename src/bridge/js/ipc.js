// The posting function: adds the invoke key to a call message and hands it to the message poster.
//
// The key arrives as this factory's argument, so it is in no function's source text, and afterwards lives
// only in the closure. It is never written into an object a page can reach: the message is copied member
// by member into a fresh object without prototype, so no setter, getter or toJSON of the page, nor one added
// to Object.prototype, sees the copy that holds the key. The functions used on that copy are the originals
// taken below, before any page script has run.
(function (invokeKey) {
  "use strict";

  // A sub-frame never holds the key.
  if (window.parent !== window) {
    return;
  }

  const KEY_MEMBER = "__corvantaInvokeKey";
  // The native side admits a call by the document that posted it, so each message names its document.
  // location and its href cannot be redefined by the page, and a document's origin never changes.
  const SENDER_MEMBER = "__corvantaDocument";
  const location = window.location;
  const create = Object.create;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const keys = Object.keys;
  const pattern = window.__CORVANTA_PATTERN__.pattern;
  const poster = window.__CORVANTA_IPC_POST__;

  function detached(message) {
    if (typeof message !== "object" || message === null) {
      throw new TypeError("a call message must be an object");
    }
    const copy = create(null);
    const names = keys(message);
    for (let i = 0; i < names.length; i += 1) {
      const name = names[i];
      // A toJSON member would be called with the copy as `this`.
      // Without a prototype there is no setter to reach, "__proto__" included: assignment makes own members.
      if (name !== "toJSON" && name !== KEY_MEMBER && name !== SENDER_MEMBER) {
        copy[name] = message[name];
      }
    }
    return copy;
  }

  const postMessage = (message) => {
    if (pattern !== "brownfield") {
      throw new Error("unsupported bridge pattern: " + pattern);
    }
    const copy = detached(message);
    copy[KEY_MEMBER] = invokeKey;
    copy[SENDER_MEMBER] = location.href;
    poster(copy);
  };

  defineProperty(window, "__CORVANTA_POST_MESSAGE__", { value: freeze(postMessage) });
})(__CORVANTA_TEMPLATE_INVOKE_KEY__);
