// The bridge pattern object, frozen all the way down.
(function (pattern) {
  "use strict";

  function deepFreeze(value) {
    if (typeof value === "object" && value !== null) {
      const names = Object.getOwnPropertyNames(value);
      for (let i = 0; i < names.length; i += 1) {
        deepFreeze(value[names[i]]);
      }
      Object.freeze(value);
    }
    return value;
  }

  Object.defineProperty(window, "__CORVANTA_PATTERN__", { value: deepFreeze(pattern) });
})(__CORVANTA_TEMPLATE_PATTERN__);
