// Fake windows for the bridge script: a vm context per frame, with just enough of a browser (event targets,
// elements, location, timers, the message channel) for what the script touches.
"use strict";

const vm = require("node:vm");
const { execFileSync } = require("node:child_process");

// A 20-character Z85 text, as the native side makes.
const KEY = "x7&Q}@p3=Z(k]9!a#Lm";
const LOCAL_PAGE = "corvanta://localhost/index.html";
const REMOTE_PAGE = "http://127.0.0.1:8123/chat";
const MAC_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

function dump(request) {
  const tool = process.env.CORVANTA_PAGE_SCRIPT_DUMP;
  if (!tool) {
    throw new Error("CORVANTA_PAGE_SCRIPT_DUMP must name the page_script_dump tool (ctest sets it)");
  }
  const answer = JSON.parse(execFileSync(tool, { input: JSON.stringify(request) }).toString());
  if (answer.error !== undefined) {
    throw new Error(answer.error);
  }
  return answer;
}

const cache = new Map();
function scripts(options = {}) {
  const request = {
    kind: "scripts",
    platform: "linux",
    invokeKey: KEY,
    windowLabels: ["quenvale", "other"],
    currentLabel: "quenvale",
    ...options,
  };
  const id = JSON.stringify(request);
  if (!cache.has(id)) {
    cache.set(id, dump(request));
  }
  return cache.get(id);
}

class FakeTarget {
  constructor() {
    this.listeners = new Map();
  }

  addEventListener(type, listener) {
    if (!this.listeners.has(type)) {
      this.listeners.set(type, []);
    }
    this.listeners.get(type).push(listener);
  }

  fire(type, event) {
    for (const listener of this.listeners.get(type) || []) {
      listener(event);
      if (event.immediateStopped) {
        break;
      }
    }
    return event;
  }
}

class FakeElement extends FakeTarget {
  constructor(localName, { href, target, attributes = [], parent = null } = {}) {
    super();
    this.localName = localName;
    if (href !== undefined) {
      this.href = href;
    }
    this.target = target || "";
    this.attributes = new Set(attributes);
    this.parentElement = parent;
  }

  hasAttribute(name) {
    return this.attributes.has(name);
  }
}

function fakeEvent(type, fields) {
  return {
    type,
    defaultPrevented: false,
    immediateStopped: false,
    preventDefault() {
      this.defaultPrevented = true;
    },
    stopImmediatePropagation() {
      this.immediateStopped = true;
    },
    ...fields,
  };
}

// One frame. `parent` is another frame's global for a sub-frame. `random` lists the values that
// crypto.getRandomValues hands out first.
function makeFrame({
  code = [],
  href = LOCAL_PAGE,
  parent = null,
  userAgent = MAC_AGENT,
  os = "linux",
  channel = true,
  random = [],
  confirmAnswer = false,
  // What the channel's postMessage returns for a posted text (the native side's answer, as a promise).
  channelAnswer = () => undefined,
} = {}) {
  const context = vm.createContext({});
  const global = vm.runInContext("globalThis", context);
  const posted = [];
  const nativeCalls = [];
  const warnings = [];
  const intervals = new Map();
  let nextTimer = 1;
  const url = new URL(href);

  const windowTarget = new FakeTarget();
  const document = new FakeTarget();
  document.readyState = "loading";
  document.body = new FakeElement("body");
  document.base = null;
  document.querySelector = (selector) => (selector === "base" ? document.base : null);

  Object.assign(global, {
    window: global,
    parent: parent || global,
    document,
    navigator: { userAgent },
    location: { href: url.href, protocol: url.protocol, host: url.host },
    // Not the test's own console: the page must reach nothing of the test process.
    console: { log: (...args) => console.log(...args), warn: (...args) => warnings.push(args.join(" ")),
      error: (...args) => console.error(...args) },
    addEventListener: (type, listener) => windowTarget.addEventListener(type, listener),
    setInterval: (fn, ms) => {
      const id = nextTimer++;
      intervals.set(id, { fn, ms });
      return id;
    },
    clearInterval: (id) => intervals.delete(id),
    crypto: {
      getRandomValues(array) {
        for (let i = 0; i < array.length; i += 1) {
          array[i] = random.length > 0 ? random.shift() : Math.floor(Math.random() * 2 ** 32);
        }
        return array;
      },
    },
    alert: (...args) => nativeCalls.push(["alert", ...args]),
    confirm: (...args) => {
      nativeCalls.push(["confirm", ...args]);
      return confirmAnswer;
    },
    print: (...args) => nativeCalls.push(["print", ...args]),
    Notification: function Notification() {},
  });
  if (channel) {
    const handler = {
      postMessage: (text) => {
        posted.push(text);
        return channelAnswer(text, global);
      },
    };
    if (os === "windows") {
      global.chrome = { webview: handler };
    } else {
      global.webkit = { messageHandlers: { corvanta: handler } };
    }
  }

  const frame = {
    context,
    global,
    document,
    posted,
    nativeCalls,
    intervals,
    random,
    run(source, filename = "page.js") {
      return vm.runInContext(source, context, { filename });
    },
    // Posted texts that are call messages, parsed.
    messages() {
      return posted.filter((text) => text.startsWith("{")).map((text) => JSON.parse(text));
    },
    // The last call message posted with this module command (or this cmd).
    lastCall(name) {
      const found = frame.messages().filter((m) => (m.message ? m.message.cmd : m.cmd) === name);
      return found[found.length - 1];
    },
    warnings,
    // The native side's own reply script, run in the page.
    reply(id, json) {
      return frame.run(dump({ kind: "reply", id, json }).script, "reply.js");
    },
    answer(message, value) {
      frame.reply(message.callback, JSON.stringify(value));
    },
    fail(message, value) {
      frame.reply(message.error, JSON.stringify(value));
    },
    tick() {
      for (const { fn } of [...intervals.values()]) {
        fn();
      }
    },
    ready() {
      document.readyState = "interactive";
      document.fire("DOMContentLoaded", fakeEvent("DOMContentLoaded", {}));
    },
    click(element) {
      return document.body.fire("click", fakeEvent("click", { target: element }));
    },
    mousedown(element, fields) {
      const event = fakeEvent("mousedown", { target: element, button: 0, buttons: 1, detail: 1, ...fields });
      // Bubbling: the document's listeners before the window's, and none of those once stopped.
      document.fire("mousedown", event);
      if (!event.immediateStopped) {
        windowTarget.fire("mousedown", event);
      }
      return event;
    },
    mousemove() {
      windowTarget.fire("mousemove", fakeEvent("mousemove", { buttons: 0 }));
    },
  };
  code.forEach((source, index) => frame.run(source, "bridge-" + index + ".js"));
  return frame;
}

// The top frame of a window, as the window shell injects it: the all-frames script, then the top-frame one.
function topFrame(options = {}, scriptOptions = {}) {
  const assembled = scripts(scriptOptions);
  return makeFrame({ ...options, code: [assembled.allFrames, assembled.topFrame] });
}

// Lets promise reactions run.
function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

module.exports = {
  KEY,
  LOCAL_PAGE,
  REMOTE_PAGE,
  MAC_AGENT,
  dump,
  scripts,
  makeFrame,
  topFrame,
  settle,
  FakeElement,
};
