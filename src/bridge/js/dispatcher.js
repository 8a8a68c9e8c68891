// The event dispatcher: the native side calls it with {event, windowLabel, payload}. Listeners of the
// event are walked from the last added to the first; one whose window label is set hears only events of
// that window, unless the event comes from no window. An exception in a handler ends the delivery.
(function (dispatcherName, registryName) {
  "use strict";

  function isNone(label) {
    return label === null || label === undefined;
  }

  function dispatch(eventData) {
    const registry = window[registryName];
    const listeners = registry ? registry[eventData.event] : undefined;
    if (!listeners) {
      return;
    }
    for (let i = listeners.length - 1; i >= 0; i -= 1) {
      const listener = listeners[i];
      const label = listener.windowLabel;
      if (isNone(label) || isNone(eventData.windowLabel) || label === eventData.windowLabel) {
        eventData.id = listener.id;
        listener.handler(eventData);
      }
    }
  }

  Object.defineProperty(window, dispatcherName, { value: dispatch });
})(__CORVANTA_TEMPLATE_DISPATCHER__, __CORVANTA_TEMPLATE_REGISTRY__);
