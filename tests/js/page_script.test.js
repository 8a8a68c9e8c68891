// The assembled bridge script in fake windows: what a page gets, what it posts, and what it can never see.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const {
  KEY,
  LOCAL_PAGE,
  REMOTE_PAGE,
  dump,
  scripts,
  makeFrame,
  topFrame,
  settle,
  FakeElement,
} = require("./harness.js");

const KEY_MEMBER = "__corvantaInvokeKey";
const SENDER_MEMBER = "__corvantaDocument";
const BRIDGE_GLOBALS = [
  "ipc",
  "__CORVANTA_IPC_POST__",
  "__CORVANTA_METADATA__",
  "__CORVANTA_PATTERN__",
  "__CORVANTA_POST_MESSAGE__",
  "__CORVANTA__",
  "__CORVANTA_INVOKE__",
  "__CORVANTA_REPLY__",
];

test("the top frame posts the page-load notice and the permission query, both with the key", () => {
  const frame = topFrame();
  const [query, notice] = frame.messages();
  assert.equal(query.cmd, "corvanta");
  assert.equal(query.__corvantaModule, "Notification");
  assert.deepEqual(query.message, { cmd: "isNotificationPermissionGranted" });
  assert.deepEqual(notice, {
    url: LOCAL_PAGE,
    cmd: "__initialized",
    callback: notice.callback,
    error: notice.error,
    [KEY_MEMBER]: KEY,
    [SENDER_MEMBER]: LOCAL_PAGE,
  });
  for (const message of [query, notice]) {
    assert.equal(message[KEY_MEMBER], KEY);
    assert.equal(message[SENDER_MEMBER], LOCAL_PAGE);
    assert.ok(Number.isInteger(message.callback) && message.callback >= 0 && message.callback < 2 ** 32);
    assert.ok(Number.isInteger(message.error) && message.error !== message.callback);
  }
  for (const name of BRIDGE_GLOBALS) {
    assert.notEqual(frame.global[name], undefined, name);
  }
});

test("a sub-frame gets no posting function, no invoke function and sends nothing", async (t) => {
  const assembled = scripts();
  const top = topFrame();
  const cases = [
    // The window shell injects only the all-frames script into sub-frames.
    { name: "all-frames script only", code: [assembled.allFrames] },
    // A web view that injects everything into every frame.
    { name: "both scripts", code: [assembled.allFrames, assembled.topFrame] },
  ];
  for (const { name, code } of cases) {
    await t.test(name, () => {
      const frame = makeFrame({ code, parent: top.global });
      for (const missing of ["__CORVANTA_POST_MESSAGE__", "__CORVANTA_INVOKE__", "__CORVANTA__"]) {
        assert.equal(frame.global[missing], undefined, missing);
      }
      for (const present of ["ipc", "__CORVANTA_IPC_POST__", "__CORVANTA_METADATA__", "__CORVANTA_PATTERN__"]) {
        assert.notEqual(frame.global[present], undefined, present);
      }
      assert.deepEqual(frame.posted, []);
    });
  }
  assert.ok(!assembled.allFrames.includes(KEY), "the all-frames script holds no key");
});

test("invoke settles through the callbacks and removes both of them", async () => {
  const frame = topFrame();
  const ok = frame.global.__CORVANTA_INVOKE__("getAppName", { extra: 1 });
  const call = frame.lastCall("getAppName");
  assert.equal(call.extra, 1);
  frame.answer(call, "Corvanta");
  assert.equal(await ok, "Corvanta");
  assert.equal(frame.global["_" + call.callback], undefined);
  assert.equal(frame.global["_" + call.error], undefined);

  const refused = frame.global.__CORVANTA_INVOKE__({ cmd: "corvanta", __corvantaModule: "App", message: { cmd: "show" } });
  const refusal = frame.messages().at(-1);
  assert.equal(refusal.__corvantaModule, "App");
  frame.fail(refusal, "'app > show' not in the allowlist");
  await assert.rejects(refused, (failure) => failure === "'app > show' not in the allowlist");
  assert.equal(frame.global["_" + refusal.callback], undefined);
  assert.equal(frame.global["_" + refusal.error], undefined);

  for (const bad of [7, undefined, null]) {
    await assert.rejects(frame.global.__CORVANTA_INVOKE__(bad), (error) => error.message === "Invalid argument type.");
  }

  // A message that cannot be written as JSON fails its own call and leaves no callback behind.
  const callbacks = () => Object.getOwnPropertyNames(frame.global).filter((name) => /^_[0-9]+$/.test(name)).sort();
  const kept = callbacks();
  const before = frame.posted.length;
  await assert.rejects(frame.run('__CORVANTA_INVOKE__("writeFile", { size: 10n })'), (e) => e.name === "TypeError");
  assert.deepEqual(callbacks(), kept);
  assert.equal(frame.posted.length, before);
});

test("sends before the posting function exists wait in order and go out at the first check that finds it", async () => {
  const { parts } = scripts();
  const byName = Object.fromEntries(parts.map((part) => [part.name, part.text]));
  const order = ["layer", "poster", "window_list", "pattern", "core", "dispatcher", "page_load"];
  const frame = makeFrame({ code: order.map((name) => byName[name]) });
  frame.global.__CORVANTA_INVOKE__("first");
  assert.deepEqual(frame.posted, []);
  assert.deepEqual([...frame.intervals.values()].map((timer) => timer.ms), [50], "one check every 50 ms");

  frame.tick();
  assert.deepEqual(frame.posted, []);

  const cyclic = frame.run('const c = {}; c.c = c; __CORVANTA_INVOKE__("cyclic", { c })');
  frame.run(byName.ipc, "ipc.js");
  frame.global.__CORVANTA_INVOKE__("second");
  assert.deepEqual(frame.posted, [], "a later send waits behind the queue");
  frame.tick();
  const sent = frame.messages().map((m) => (m.message ? m.message.cmd : m.cmd));
  assert.deepEqual(sent, ["isNotificationPermissionGranted", "__initialized", "first", "second"]);
  await assert.rejects(cyclic, (e) => e.name === "TypeError", "a message that cannot be posted fails alone");
  assert.ok(frame.messages().every((m) => m[KEY_MEMBER] === KEY));
  assert.equal(frame.intervals.size, 0, "the check stops");

  frame.global.__CORVANTA_INVOKE__("third");
  assert.equal(frame.messages().at(-1).cmd, "third");
});

test("the posting function is frozen and cannot be replaced", () => {
  const frame = topFrame();
  assert.equal(frame.run("Object.isFrozen(window.__CORVANTA_POST_MESSAGE__)"), true);
  assert.equal(frame.run("Object.isFrozen(window.ipc) && Object.isFrozen(window.ipc.postMessage)"), true);
  const original = frame.global.__CORVANTA_POST_MESSAGE__;
  assert.throws(() => frame.run('"use strict"; window.__CORVANTA_POST_MESSAGE__ = () => {};'));
  assert.throws(() => frame.run('Object.defineProperty(window, "__CORVANTA_POST_MESSAGE__", { value: 1 });'));
  assert.throws(() => frame.run('"use strict"; window.ipc = {};'));
  assert.equal(frame.run("delete window.__CORVANTA_POST_MESSAGE__"), false);
  assert.equal(frame.global.__CORVANTA_POST_MESSAGE__, original);
});

// Every object and function a page can reach from its global, through own properties, accessors and
// prototypes.
function reachable(global) {
  const seen = new Set();
  const pending = [global];
  while (pending.length > 0) {
    const value = pending.pop();
    if ((typeof value !== "object" && typeof value !== "function") || value === null || seen.has(value)) {
      continue;
    }
    seen.add(value);
    pending.push(Object.getPrototypeOf(value));
    for (const name of Reflect.ownKeys(value)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(value, name);
      pending.push(descriptor.value, descriptor.get, descriptor.set);
    }
  }
  return seen;
}

function holdsKey(value) {
  return typeof value === "string" && value.includes(KEY);
}

test("the key is in no function's source text and in no property a page can read", () => {
  const assembled = scripts();
  assert.equal(assembled.topFrame.split(KEY).length, 2, "the top-frame script names the key once");
  assert.ok(assembled.topFrame.includes("})(" + JSON.stringify(KEY) + ");"), "as the factory's argument");

  const frame = topFrame();
  frame.ready();
  let functions = 0;
  for (const value of reachable(frame.global)) {
    if (typeof value === "function") {
      functions += 1;
      assert.ok(!holdsKey(Function.prototype.toString.call(value)), Function.prototype.toString.call(value));
    }
    for (const name of Reflect.ownKeys(value)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(value, name);
      assert.ok(!holdsKey(descriptor.value), String(name));
    }
  }
  assert.ok(functions > 100, "the walk reached the built-ins as well");
});

// What page code installs after the bridge script ran: hooks on everything the posting path could call.
const PAGE_HOOKS = `
(function () {
  const note = __note;
  const apply = Reflect.apply;
  function wrap(object, name) {
    const original = object[name];
    object[name] = function (...args) {
      note(name, this, args);
      return apply(original, this, args);
    };
  }
  Object.defineProperty(Object.prototype, "__corvantaInvokeKey", {
    configurable: true,
    get() { note("get", this); return undefined; },
    set(value) { note("set", this, value); },
  });
  Object.prototype.toJSON = function (name) { note("toJSON", this, name); return this; };
  wrap(JSON, "stringify");
  wrap(JSON, "parse");
  wrap(Reflect, "apply");
  wrap(Object, "defineProperty");
  wrap(Object, "keys");
  wrap(Object, "create");
  wrap(Object, "freeze");
  wrap(Function.prototype, "call");
  wrap(Function.prototype, "apply");
  wrap(Function.prototype, "bind");
  wrap(Function.prototype, "toString");
  wrap(Map.prototype, "forEach");
  wrap(Map.prototype, "entries");
  wrap(Array.prototype, "push");
  wrap(Array.prototype, Symbol.iterator);
  wrap(String.prototype, "concat");
  const size = Object.getOwnPropertyDescriptor(Map.prototype, "size");
  Object.defineProperty(Map.prototype, "size", { get() { note("size", this); return apply(size.get, this, []); } });
  window.String = function (value) { note("String", value); return "" + value; };
  webkit.messageHandlers.corvanta = { postMessage(text) { note("channel", text); } };
  webkit.messageHandlers = { corvanta: { postMessage(text) { note("channel", text); } } };
})();
`;

function anyHoldsKey(values, seen = new Set()) {
  for (const value of values) {
    if (holdsKey(value)) {
      return true;
    }
    if ((typeof value === "object" || typeof value === "function") && value !== null && !seen.has(value)) {
      seen.add(value);
      const inner = Reflect.ownKeys(value).map((name) => Reflect.getOwnPropertyDescriptor(value, name).value);
      if (anyHoldsKey(inner, seen)) {
        return true;
      }
    }
  }
  return false;
}

test("page code installed later never observes the key, however the message is built", async () => {
  const frame = topFrame();
  const observed = [];
  frame.global.__note = (...values) => observed.push(values);
  frame.run(PAGE_HOOKS, "page-hooks.js");
  const before = frame.posted.length;
  frame.run(`
    const proxy = new Proxy({ inner: 1 }, {
      get(target, name, receiver) { __note("proxy get", name, receiver); return Reflect.get(target, name); },
      ownKeys(target) { __note("proxy keys"); return Reflect.ownKeys(target); },
    });
    const message = {
      cmd: "corvanta",
      get lazy() { __note("getter", this); return 1; },
      toJSON() { __note("message toJSON", this); return this; },
      maps: [new Map([["a", { b: 1 }]])],
      proxy,
      ${KEY_MEMBER}: "page value",
      ${SENDER_MEMBER}: "corvanta://localhost/forged",
    };
    window.__CORVANTA_POST_MESSAGE__(message);
    window.__pageMessage = message;
    window.__CORVANTA_INVOKE__("corvanta", { __corvantaModule: "Fs", message: { cmd: "exists", m: new Map([[1, 2]]) } });
    alert("hello");
    new Notification("title", { body: "text" });
    window.__CORVANTA__.transformCallback(() => {}, true);
  `);
  await settle();

  assert.ok(observed.length > 0, "the hooks ran");
  assert.ok(!anyHoldsKey(observed), "a hook saw the key");
  const sent = frame.messages().slice(before);
  assert.ok(sent.length >= 4);
  assert.ok(sent.every((message) => message[KEY_MEMBER] === KEY), "every message carries the real key");
  assert.ok(sent.every((message) => message[SENDER_MEMBER] === LOCAL_PAGE), "and its document's own address");
  assert.deepEqual(sent[0].maps, [{ a: { b: 1 } }]);
  assert.deepEqual(sent[0].proxy, { inner: 1 });
  assert.equal(sent[0].lazy, 1);
  assert.deepEqual(sent[1].message, { cmd: "exists", m: { 1: 2 } });
  assert.equal(frame.global.__pageMessage[KEY_MEMBER], "page value", "the page's own object is left as it was");
});

test("transformCallback defines a read-only, configurable callback with a fresh 32-bit id", () => {
  const frame = topFrame();
  frame.random.push(5, 5, 9, 4294967295);
  const { transformCallback } = frame.global.__CORVANTA__;
  const results = [];
  assert.equal(transformCallback((value) => results.push(["once", value, "_5" in frame.global]), true), 5);
  // 5 is taken: the id is drawn again.
  assert.equal(transformCallback((value) => results.push(["kept", value]), false), 9);
  assert.equal(transformCallback(undefined, true), 4294967295);

  const descriptor = Object.getOwnPropertyDescriptor(frame.global, "_5");
  assert.equal(descriptor.writable, false);
  assert.equal(descriptor.configurable, true);

  frame.global._5("a");
  frame.global._9("b");
  frame.global._9("c");
  frame.global._4294967295("d");
  // A once callback is gone by the time it runs.
  assert.deepEqual(results, [["once", "a", false], ["kept", "b"], ["kept", "c"]]);
  assert.equal(frame.global._5, undefined);
  assert.equal(typeof frame.global._9, "function");
  assert.equal(frame.global._4294967295, undefined);
});

test("a reply calls the callback with the parsed result, or warns as the native side does", () => {
  const frame = topFrame();
  const seen = [];
  frame.global._7 = (value) => seen.push(value);
  const evil = JSON.stringify({ ...JSON.parse('{"__proto__":{"polluted":1}}'), text: "</script>\u2028\\" });
  assert.equal(frame.reply(7, evil), undefined, "the script's value is undefined, whatever the callback returns");
  assert.equal(Object.getPrototypeOf(seen[0]), frame.run("Object.prototype"), "__proto__ is an own member, not a prototype");
  assert.deepEqual(Object.keys(seen[0]), ["__proto__", "text"]);
  assert.equal(seen[0].text, "</script>\u2028\\");
  // A page's replaced JSON.parse is not what reads the result.
  frame.run("JSON.parse = () => 'forged';");
  frame.reply(7, '"real"');
  assert.equal(seen[1], "real");

  frame.reply(8, "null");
  const missing = dump({ kind: "missingCallback", id: 8 }).script;
  frame.global.__expected = [];
  frame.run(missing.replace("console.warn(", "((text) => __expected.push(text))("), "missing.js");
  assert.deepEqual(frame.warnings, frame.global.__expected);
  assert.match(frame.warnings[0], /^Couldn't find callback id 8 in window\. This happens when the page is reloaded /);

  const descriptor = Object.getOwnPropertyDescriptor(frame.global, "__CORVANTA_REPLY__");
  assert.equal(descriptor.writable || descriptor.configurable, false, "a page cannot replace the reply function");
});

test("answers to call messages come back with the message and reach the callbacks, whatever the page replaced", async () => {
  // The native side answers "<callback id>:<JSON>"; anything else (mouse texts, dropped calls) gets undefined.
  const frame = topFrame({
    channelAnswer: (text, global) => {
      if (!text.startsWith("{")) {
        return global.Promise.resolve(undefined);
      }
      const message = JSON.parse(text);
      const answer = message.message && message.message.cmd === "getAppName" ? "Corvanta" : "other";
      return global.Promise.resolve(message.callback + ":" + JSON.stringify({ answer, text: "a:b" }));
    },
  });
  frame.run(`
    String.prototype.indexOf = () => -1;
    String.prototype.slice = () => "forged";
    Promise.prototype.then = function () { throw new Error("replaced"); };
    (async () => { window.__value = await __CORVANTA_INVOKE__('corvanta', {__corvantaModule: 'App', message: {cmd: 'getAppName'}}); })();
  `);
  await settle();
  assert.equal(JSON.stringify(frame.global.__value), '{"answer":"Corvanta","text":"a:b"}');
  const message = frame.lastCall("getAppName");
  assert.equal(frame.global["_" + message.callback], undefined, "both callbacks are gone");
  assert.equal(frame.global["_" + message.error], undefined);
  assert.equal(frame.run("ipc.postMessage('__corvanta_mousemove')"), undefined, "ipc.postMessage returns nothing");
  assert.deepEqual(frame.warnings, []);
});

test("convertFileSrc forms asset-protocol addresses", () => {
  const cases = [
    { os: "linux", args: ["/home/ada/a b.png"], want: "asset://localhost/%2Fhome%2Fada%2Fa%20b.png" },
    { os: "linux", args: ["/tmp/ü#?.txt", "stream"], want: "stream://localhost/%2Ftmp%2F%C3%BC%23%3F.txt" },
    { os: "windows", args: ["C:\\Users\\ada\\a.png"], want: "https://asset.localhost/C%3A%5CUsers%5Cada%5Ca.png" },
    { os: "windows", plainHttp: true, args: ["C:\\x", "stream"], want: "http://stream.localhost/C%3A%5Cx" },
  ];
  for (const { os, plainHttp, args, want } of cases) {
    const frame = topFrame({ os, href: "https://chat.example/" }, { platform: os, plainHttp: Boolean(plainHttp) });
    assert.equal(frame.global.__CORVANTA__.convertFileSrc(...args), want);
  }
});

test("Notification: read-only permission from the bridge's answers", async (t) => {
  const cases = [
    { answer: true, want: "granted" },
    { answer: false, want: "denied" },
    { answer: null, want: "default" },
    { refused: "Scope not defined", want: "default" },
  ];
  for (const { answer, refused, want } of cases) {
    await t.test(refused ? "refused" : String(answer), async () => {
      const frame = topFrame();
      assert.equal(frame.global.Notification.permission, "default");
      const query = frame.lastCall("isNotificationPermissionGranted");
      if (refused) {
        frame.fail(query, refused);
      } else {
        frame.answer(query, answer);
      }
      await settle();
      assert.equal(frame.global.Notification.permission, want);
      assert.throws(() => frame.run('Notification.permission = "granted";'), (e) => e.message === "Readonly property");
      assert.equal(frame.global.Notification.permission, want);
    });
  }

  const frame = topFrame();
  frame.answer(frame.lastCall("isNotificationPermissionGranted"), false);
  const asked = frame.global.Notification.requestPermission();
  frame.answer(frame.lastCall("requestNotificationPermission"), "granted");
  assert.equal(await asked, "granted");
  await settle();
  assert.equal(frame.global.Notification.permission, "granted");

  frame.run('new Notification("Done", { body: "all good", title: "ignored" });');
  assert.deepEqual(frame.lastCall("notification").message, {
    cmd: "notification",
    options: { body: "all good", title: "Done" },
  });
});

test("in a local page, links with target _blank to http, https, mailto and tel go to Shell open; others are followed", () => {
  const cases = [
    { href: "https://example.com/a", target: "_blank", opens: true },
    { href: "http://example.com/", target: "_blank", opens: true },
    { href: "mailto:ada@example.com", target: "_blank", opens: true },
    { href: "tel:+441234", target: "_blank", opens: true },
    { href: "https://example.com/", base: "_blank", opens: true },
    { href: "https://example.com/", target: "_self", base: "_blank", opens: false },
    { href: "https://example.com/", opens: false },
    { href: "https://example.com/", target: "other", opens: false },
    { href: "ftp://example.com/", target: "_blank", opens: false },
    { href: "file:///etc/passwd", target: "_blank", opens: false },
    { href: "javascript:void(0)", target: "_blank", opens: false },
    { href: "", target: "_blank", opens: false },
  ];
  for (const { href, target, base, opens } of cases) {
    const frame = topFrame();
    frame.ready();
    if (base) {
      frame.document.base = { target: base };
    }
    const link = new FakeElement("a", { href, target });
    const inner = new FakeElement("span", { parent: new FakeElement("em", { parent: link }) });
    const before = frame.posted.length;
    const event = frame.click(inner);
    const name = JSON.stringify({ href, target, base });
    assert.equal(event.defaultPrevented, opens, name);
    const sent = frame.messages().slice(before);
    if (opens) {
      assert.equal(sent.length, 1, name);
      assert.equal(sent[0].__corvantaModule, "Shell");
      assert.deepEqual(sent[0].message, { cmd: "open", path: href });
    } else {
      assert.deepEqual(sent, [], name);
    }
  }

  // The walk stops at the first link, whatever it decides.
  const frame = topFrame();
  frame.ready();
  const outer = new FakeElement("a", { href: "https://example.com/", target: "_blank" });
  const inner = new FakeElement("a", { href: "https://example.com/inner", parent: outer });
  const before = frame.posted.length;
  assert.equal(frame.click(inner).defaultPrevented, false);
  assert.equal(frame.posted.length, before);
});

test("drag regions: one click drags, two toggle maximise, the event stops there", () => {
  const cases = [
    { fields: { detail: 1 }, type: "startDragging" },
    { fields: { detail: 2 }, type: "__toggleMaximize" },
    { fields: { detail: 3 }, type: null },
    { fields: { detail: 1, button: 2, buttons: 2 }, type: null },
    { fields: { detail: 1 }, onParent: true, type: null },
  ];
  for (const { fields, onParent, type } of cases) {
    const frame = topFrame();
    const region = new FakeElement("div", { attributes: ["data-corvanta-drag-region"] });
    const target = onParent ? new FakeElement("span", { parent: region }) : region;
    const before = frame.messages().length;
    const event = frame.mousedown(target, fields);
    const sent = frame.messages().slice(before);
    const name = JSON.stringify({ fields, onParent });
    if (type) {
      assert.deepEqual(sent.map((m) => [m.__corvantaModule, m.message]), [
        ["Window", { cmd: "manage", data: { cmd: { type } } }],
      ], name);
      assert.ok(event.defaultPrevented && event.immediateStopped, name);
    } else {
      assert.deepEqual(sent, [], name);
      assert.ok(!event.defaultPrevented && !event.immediateStopped, name);
    }
  }
});

test("the web view layer posts its two mouse texts", () => {
  const frame = topFrame();
  const before = frame.posted.length;
  frame.mousedown(new FakeElement("div"), { buttons: 1 });
  frame.mousedown(new FakeElement("div"), { buttons: 3 });
  frame.mousemove();
  assert.deepEqual(frame.posted.slice(before), ["__corvanta_mousedown", "__corvanta_mousemove"]);

  frame.global.ipc.postMessage("raw text");
  assert.equal(frame.posted.at(-1), "raw text");

  const windows = topFrame({ os: "windows" }, { platform: "windows" });
  windows.mousemove();
  assert.equal(windows.posted.at(-1), "__corvanta_mousemove");
});

test("alert goes to the bridge and returns at once in a local page", () => {
  const frame = topFrame({ href: LOCAL_PAGE });
  assert.equal(frame.run('alert("Saved " + 3)'), undefined);
  assert.deepEqual(frame.lastCall("messageDialog").message, { cmd: "messageDialog", message: "Saved 3" });
  frame.run("alert({ toString() { return 'object text'; } }); alert();");
  const texts = frame.messages().filter((m) => m.message && m.message.cmd === "messageDialog");
  assert.deepEqual(texts.map((m) => m.message.message), ["Saved 3", "object text", ""]);
  assert.deepEqual(frame.nativeCalls, []);
});

test("confirm: a local page gets the bridge's dialog", async () => {
  const local = topFrame({ href: LOCAL_PAGE });
  const pending = local.run('confirm("Delete?")');
  assert.equal(typeof pending.then, "function");
  const call = local.lastCall("confirmDialog");
  assert.deepEqual(call.message, { cmd: "confirmDialog", message: "Delete?" });
  local.answer(call, true);
  assert.equal(await pending, true);
});

// The wrapped service's kind of page: the bridge refuses its calls, so it keeps what a browser tab gives.
const NOT_LOCAL = [
  { href: REMOTE_PAGE },
  { href: "https://chat.example/c/1" },
  { href: "about:blank" },
  { href: "data:text/html,x" },
  { href: "corvanta://localhost:8080/index.html" },
  { href: "corvanta://other/index.html" },
  { href: "https://localhost/index.html" },
  // On Windows the local origin is the custom scheme's https (or http) address.
  { href: "http://corvanta.localhost/index.html", os: "windows" },
  { href: "corvanta://localhost/index.html", os: "windows" },
];

test("a page that is not local keeps alert, confirm, print, Notification and its links", async (t) => {
  for (const { href, os = "linux" } of NOT_LOCAL) {
    await t.test(href + " on " + os, () => {
      for (const userSays of [false, true]) {
        const frame = topFrame({ href, os, confirmAnswer: userSays }, { platform: os });
        const before = frame.posted.length;
        frame.run('alert("Hi")');
        assert.equal(frame.run('confirm("Delete?")'), userSays);
        frame.run("print()");
        assert.deepEqual(frame.nativeCalls, [["alert", "Hi"], ["confirm", "Delete?"], ["print"]]);
        assert.equal(frame.global.Notification.name, "Notification");
        assert.equal(frame.global.Notification.requestPermission, undefined, "the browser's own");
        frame.ready();
        const link = new FakeElement("a", { href: "https://example.com/a", target: "_blank" });
        for (const mailto of [link, new FakeElement("a", { href: "mailto:ada@example.com", target: "_blank" })]) {
          assert.equal(frame.click(new FakeElement("span", { parent: mailto })).defaultPrevented, false);
        }
        assert.equal(frame.posted.length, before, "nothing goes to the bridge");
      }
      // The bridge's own objects stay: their calls reach the native side, which refuses them.
      const frame = topFrame({ href, os }, { platform: os });
      assert.equal(typeof frame.global.__CORVANTA_INVOKE__, "function");
      assert.equal(typeof frame.global.__CORVANTA__.transformCallback, "function");
      const messages = frame.messages();
      assert.deepEqual(messages.map((m) => m.cmd), ["__initialized"], "no permission query");
      frame.run('__CORVANTA_INVOKE__("plugin:fs|read_file", { path: "/etc/passwd" })');
      assert.equal(frame.messages().at(-1).cmd, "plugin:fs|read_file");
    });
  }

  // The same origins on the other system are local.
  const windowsLocal = [
    { href: "https://corvanta.localhost/index.html", plainHttp: false },
    { href: "http://corvanta.localhost/index.html", plainHttp: true },
  ];
  for (const { href, plainHttp } of windowsLocal) {
    const frame = topFrame({ href, os: "windows" }, { platform: "windows", plainHttp });
    frame.run('confirm("x"); alert("y")');
    assert.deepEqual(frame.nativeCalls, [], href);
    assert.ok(frame.lastCall("confirmDialog") && frame.lastCall("messageDialog"), href);
  }
});

test("print in a local page goes to the bridge only where the user agent names a Mac", async () => {
  const mac = topFrame({ href: LOCAL_PAGE });
  const printed = mac.run("print()");
  const call = mac.lastCall("manage");
  assert.deepEqual(call.message, { cmd: "manage", data: { cmd: { type: "print" } } });
  mac.fail(call, "Scope not defined");
  await assert.rejects(printed);
  assert.deepEqual(mac.nativeCalls, []);

  const linux = topFrame({ userAgent: "Mozilla/5.0 (X11; Linux x86_64)" });
  linux.run("print()");
  assert.deepEqual(linux.nativeCalls, [["print"]]);
  assert.equal(linux.lastCall("manage"), undefined);
});

function deliver(frame, event, sourceLabel, payload) {
  const { dispatcher } = scripts();
  const { script } = dump({ kind: "delivery", dispatcher, event, sourceLabel, payload: JSON.stringify(payload) });
  frame.run(script, "delivery.js");
}

// Listeners as the native side's listen script records them: {id, windowLabel, handler: window._<id>}.
function listen(frame, event, id, windowLabel, calls) {
  const { registry } = scripts();
  const handler = frame.global.__CORVANTA__.transformCallback((data) => {
    calls.push({ id, seenId: data.id, data });
  }, false);
  frame.run(`(function () {
    const registry = window[${JSON.stringify(registry)}] || (window[${JSON.stringify(registry)}] = Object.create(null));
    (registry[${JSON.stringify(event)}] = registry[${JSON.stringify(event)}] || []).push(
      { id: ${id}, windowLabel: ${JSON.stringify(windowLabel)}, handler: window["_${handler}"] });
  })();`);
}

test("delivery: last listener first, the window-label rule, one shared event object", () => {
  const frame = topFrame();
  const calls = [];
  listen(frame, "corvanta://resize", 1, "quenvale", calls);
  listen(frame, "corvanta://resize", 2, null, calls);
  listen(frame, "corvanta://resize", 3, "other", calls);
  listen(frame, "saved", 4, null, calls);

  const cases = [
    { source: "quenvale", heard: [2, 1] },
    { source: "other", heard: [3, 2] },
    { source: "third", heard: [2] },
    { source: null, heard: [3, 2, 1] },
  ];
  for (const { source, heard } of cases) {
    calls.length = 0;
    deliver(frame, "corvanta://resize", source, { width: 1600, height: 1200 });
    assert.deepEqual(calls.map((c) => c.id), heard, String(source));
    assert.deepEqual(calls.map((c) => c.seenId), heard, "each listener sees its own id at its call");
    assert.ok(calls.every((c) => c.data === calls[0].data), "one event object");
    assert.equal(calls[0].data.event, "corvanta://resize");
    assert.equal(calls[0].data.windowLabel, source);
    assert.deepEqual({ ...calls[0].data.payload }, { width: 1600, height: 1200 });
  }

  calls.length = 0;
  deliver(frame, "nobody-listens", "quenvale", null);
  assert.deepEqual(calls, []);

  // Payload members are data, whatever their names.
  deliver(frame, "saved", "quenvale", JSON.parse('{"__proto__": {"polluted": true}, "text": "\\u2028"}'));
  const payload = calls[0].data.payload;
  assert.deepEqual(Object.keys(payload), ["__proto__", "text"]);
  assert.equal(payload.polluted, undefined);
  assert.equal(payload.text, "\u2028");
});

test("an exception in a handler ends the delivery", () => {
  const frame = topFrame();
  const calls = [];
  listen(frame, "e", 1, null, calls);
  const { registry } = scripts();
  frame.run(`window[${JSON.stringify(registry)}].e.push({ id: 2, windowLabel: null, handler() { throw new Error("page fault"); } });`);
  assert.throws(() => deliver(frame, "e", null, 1), (error) => error.message === "page fault");
  assert.deepEqual(calls, []);
});

test("delivery to a page without the bridge script does nothing", () => {
  const frame = makeFrame({});
  deliver(frame, "corvanta://focus", "quenvale", null);
});

test("window list: labels at preparation, rewritten and trimmed by the native side", () => {
  const frame = topFrame();
  const metadata = () => JSON.parse(JSON.stringify(frame.global.__CORVANTA_METADATA__));
  assert.deepEqual(metadata(), {
    __windows: [{ label: "quenvale" }, { label: "other" }],
    __currentWindow: { label: "quenvale" },
  });
  frame.run(dump({ kind: "windowList", labels: ["quenvale", "other", "a-b/c:d_e"] }).script);
  frame.run(dump({ kind: "windowRemoved", label: "other" }).script);
  assert.deepEqual(metadata().__windows, [{ label: "quenvale" }, { label: "a-b/c:d_e" }]);

  const odd = topFrame({}, { windowLabels: ['say "hi"\\', "\u2028"], currentLabel: "\n" });
  assert.deepEqual(JSON.parse(JSON.stringify(odd.global.__CORVANTA_METADATA__)), {
    __windows: [{ label: 'say "hi"\\' }, { label: "\u2028" }],
    __currentWindow: { label: "\n" },
  });
});

test("the pattern object is frozen all the way down", () => {
  const frame = topFrame();
  assert.deepEqual({ ...frame.global.__CORVANTA_PATTERN__ }, { pattern: "brownfield" });
  assert.equal(frame.run("Object.isFrozen(window.__CORVANTA_PATTERN__)"), true);
  assert.throws(() => frame.run('"use strict"; window.__CORVANTA_PATTERN__.pattern = "isolation";'));
});

test("the prototype-freezing switch freezes Object.prototype before the bridge's own objects", () => {
  const frame = topFrame({}, { freezePrototype: true });
  assert.equal(frame.run("Object.isFrozen(Object.prototype)"), true);
  assert.equal(typeof frame.global.__CORVANTA_INVOKE__, "function");
  assert.equal(topFrame().run("Object.isFrozen(Object.prototype)"), false);
});

test("the message poster writes Maps as plain objects", () => {
  const frame = topFrame();
  const before = frame.posted.length;
  frame.run('__CORVANTA_IPC_POST__({ a: new Map([["x", 1], [2, new Map([["y", [new Map()]]])]]), b: [1, "t"] });');
  assert.deepEqual(frame.posted.slice(before), ['{"a":{"2":{"y":[{}]},"x":1},"b":[1,"t"]}']);
});
