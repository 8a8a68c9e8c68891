// The message poster: a call message as JSON text to `ipc`. A Map anywhere in the message is written as a
// plain object of its entries, which JSON.stringify would otherwise write as "{}".
(function () {
  "use strict";

  // Everything is taken now: the posting function hands this poster messages that carry the invoke key,
  // so nothing it calls may be code that a page installs later.
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const stringify = JSON.stringify;
  const getPrototypeOf = Object.getPrototypeOf;
  const isArray = Array.isArray;
  const ObjectPrototype = Object.prototype;
  const mapSize = Object.getOwnPropertyDescriptor(Map.prototype, "size").get;
  const mapForEach = Map.prototype.forEach;
  const ipcPost = window.ipc.postMessage;

  // Plain objects and arrays, nearly every value of a message, are told apart without the brand check below,
  // which throws (and so costs a stack trace) for every object that is not a Map.
  function isMap(value) {
    const prototype = getPrototypeOf(value);
    if (prototype === ObjectPrototype || prototype === null || isArray(value)) {
      return false;
    }
    try {
      apply(mapSize, value, []);
      return true;
    } catch (error) {
      return false;
    }
  }

  function plainMaps(name, value) {
    if (typeof value !== "object" || value === null || !isMap(value)) {
      return value;
    }
    const entries = {};
    apply(mapForEach, value, [
      (entryValue, entryKey) => {
        defineProperty(entries, entryKey, { value: entryValue, enumerable: true, writable: true, configurable: true });
      },
    ]);
    return entries;
  }

  function post(message) {
    apply(ipcPost, undefined, [stringify(message, plainMaps)]);
  }

  defineProperty(window, "__CORVANTA_IPC_POST__", { value: freeze(post) });
})();
