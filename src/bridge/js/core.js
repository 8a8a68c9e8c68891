// The core script: the global API object, the invoke function, and, in local pages only, the browser
// functions that the bridge stands in for (new-window links, notifications, dialogs, printing).
(function (os, scheme, localOrigin) {
  "use strict";

  // Only the top frame talks to the bridge.
  if (window.parent !== window) {
    return;
  }

  const MODULE_CALL = "corvanta";
  const POSTING_FUNCTION = "__CORVANTA_POST_MESSAGE__";
  const REPLY_FUNCTION = "__CORVANTA_REPLY__";
  const CHECK_INTERVAL_MS = 50;

  const NativePromise = Promise;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;
  const apply = Reflect.apply;
  const deleteProperty = Reflect.deleteProperty;
  // Held like the functions above: every call adds and removes window properties, and the hot path should
  // not look names up in the global scope it keeps changing.
  const global = window;
  const crypto = window.crypto;
  const getRandomValues = crypto.getRandomValues;
  const setIntervalOriginal = window.setInterval;
  const clearIntervalOriginal = window.clearInterval;
  const toText = String;

  function ignore() {
    // A call whose answer nobody reads, refused or not.
  }

  // Global API object.

  function convertFileSrc(filePath, protocol = "asset") {
    const path = encodeURIComponent(filePath);
    return os === "windows"
      ? scheme + "://" + protocol + ".localhost/" + path
      : protocol + "://localhost/" + path;
  }

  // One buffer for every draw: a typed array per id is garbage the collector would have to return.
  const draw = new Uint32Array(1);

  function randomId() {
    apply(getRandomValues, crypto, [draw]);
    return draw[0];
  }

  function transformCallback(callback, once) {
    let identifier = randomId();
    while (apply(hasOwn, global, ["_" + identifier])) {
      identifier = randomId();
    }
    const property = "_" + identifier;
    defineProperty(global, property, {
      value: (result) => {
        if (once) {
          deleteProperty(global, property);
        }
        return callback && callback(result);
      },
      writable: false,
      configurable: true,
    });
    return identifier;
  }

  // Replies: the native side runs REPLY_FUNCTION(id, JSON text) for every answer.
  function reply(identifier, text) {
    const callback = global["_" + identifier];
    if (typeof callback === "function") {
      callback(parse(text));
    } else {
      console.warn(
        "Couldn't find callback id " +
          identifier +
          " in window. This happens when the page is reloaded while an asynchronous operation is still running.",
      );
    }
  }

  defineProperty(window, REPLY_FUNCTION, { value: freeze(reply) });

  if (window.__CORVANTA__ === undefined) {
    defineProperty(window, "__CORVANTA__", { value: {}, writable: false });
  }
  window.__CORVANTA__.convertFileSrc = convertFileSrc;
  window.__CORVANTA__.transformCallback = transformCallback;

  // Invoke function. Sends that find no posting function yet wait in order, checked every 50 ms.

  const queue = [];
  let check = null;

  // A message that cannot be posted (a BigInt or a cycle in it, say) fails its own call through its failure
  // callback, which also removes the success callback; the messages queued behind it still go.
  function postOrFail(post, message) {
    try {
      post(message);
    } catch (failure) {
      const fail = global["_" + message.error];
      if (typeof fail === "function") {
        fail(failure);
      }
    }
  }

  function flush() {
    const post = global[POSTING_FUNCTION];
    if (typeof post !== "function") {
      return;
    }
    apply(clearIntervalOriginal, window, [check]);
    check = null;
    while (queue.length > 0) {
      postOrFail(post, queue.shift());
    }
  }

  function send(message) {
    const post = global[POSTING_FUNCTION];
    if (typeof post === "function" && queue.length === 0) {
      postOrFail(post, message);
      return;
    }
    queue.push(message);
    if (check === null) {
      check = apply(setIntervalOriginal, window, [flush, CHECK_INTERVAL_MS]);
    }
  }

  function invoke(cmd, args = {}) {
    return new NativePromise((resolve, reject) => {
      let message;
      if (typeof cmd === "string") {
        args.cmd = cmd;
        message = args;
      } else if (typeof cmd === "object" && cmd !== null) {
        message = cmd;
      } else {
        reject(new Error("Invalid argument type."));
        return;
      }
      const callback = transformCallback((result) => {
        resolve(result);
        deleteProperty(global, "_" + error);
      }, true);
      const error = transformCallback((failure) => {
        reject(failure);
        deleteProperty(global, "_" + callback);
      }, true);
      send({ ...message, callback, error });
    });
  }

  defineProperty(window, "__CORVANTA_INVOKE__", { value: invoke });

  function moduleCall(module, message) {
    return invoke(MODULE_CALL, { __corvantaModule: module, message });
  }

  // The Window group's "manage" command takes a label and a sub-command; they travel under `data`, since
  // the message's own `cmd` names the command.
  function manageWindow(type) {
    return moduleCall("Window", { cmd: "manage", data: { cmd: { type } } });
  }

  function whenInteractive(run) {
    if (document.readyState === "interactive" || document.readyState === "complete") {
      run();
    } else {
      document.addEventListener("DOMContentLoaded", run);
    }
  }

  // Drag regions move the window; a double click maximises or restores it.

  document.addEventListener("mousedown", (event) => {
    const element = event.target;
    if (
      !element ||
      typeof element.hasAttribute !== "function" ||
      !element.hasAttribute("data-corvanta-drag-region") ||
      event.button !== 0 ||
      (event.detail !== 1 && event.detail !== 2)
    ) {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    manageWindow(event.detail === 2 ? "__toggleMaximize" : "startDragging").catch(ignore);
  });

  // Every other page keeps the browser's own functions: the bridge refuses its calls, so a replacement
  // would only take away what a browser tab gives (and a refused confirm's promise would read as agreement).
  if (window.location.protocol + "//" + window.location.host !== localOrigin) {
    return;
  }

  // Links that would open a new window open in the system's handler instead.

  function opensWindow(link) {
    const target = link.target;
    if (target === "_blank") {
      return true;
    }
    if (target) {
      return false;
    }
    const base = document.querySelector("base");
    return base !== null && base.target === "_blank";
  }

  function isExternal(href) {
    return typeof href === "string" && /^(https?:\/\/|mailto:|tel:)/.test(href);
  }

  whenInteractive(() => {
    if (!document.body) {
      return;
    }
    document.body.addEventListener("click", (event) => {
      for (let element = event.target; element; element = element.parentElement) {
        if (element.localName === "a") {
          if (isExternal(element.href) && opensWindow(element)) {
            moduleCall("Shell", { cmd: "open", path: element.href }).catch(ignore);
            event.preventDefault();
          }
          return;
        }
      }
    });
  });

  // Notifications go through the bridge; the permission is the bridge's answer, read-only to the page.

  let permission = "default";

  function permissionFrom(granted) {
    if (granted === true) {
      return "granted";
    }
    return granted === false ? "denied" : "default";
  }

  function Notification(title, options) {
    const fields = typeof options === "object" && options !== null ? { ...options } : {};
    fields.title = title;
    moduleCall("Notification", { cmd: "notification", options: fields }).catch(ignore);
  }

  defineProperty(Notification, "permission", {
    enumerable: true,
    get: () => permission,
    set: () => {
      throw new Error("Readonly property");
    },
  });

  Notification.requestPermission = () =>
    moduleCall("Notification", { cmd: "requestNotificationPermission" }).then((answer) => {
      permission = answer;
      return answer;
    });

  window.Notification = Notification;

  // An answer to requestPermission that came first is not overwritten.
  moduleCall("Notification", { cmd: "isNotificationPermissionGranted" }).then((granted) => {
    if (permission === "default") {
      permission = permissionFrom(granted);
    }
  }, ignore);

  // Dialogs.

  window.alert = function alert(message) {
    const text = arguments.length === 0 ? "" : toText(message);
    moduleCall("Dialog", { cmd: "messageDialog", message: text }).catch(ignore);
  };

  // Answers with a promise: a local page knows to await it.
  window.confirm = function confirm(message) {
    const text = arguments.length === 0 ? "" : toText(message);
    return moduleCall("Dialog", { cmd: "confirmDialog", message: text });
  };

  // Printing.

  if (navigator.userAgent.includes("Mac")) {
    window.print = function print() {
      return manageWindow("print");
    };
  }
})(__CORVANTA_TEMPLATE_OS__, __CORVANTA_TEMPLATE_SCHEME__, __CORVANTA_TEMPLATE_LOCAL_ORIGIN__);
