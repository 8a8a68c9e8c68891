// Fine-grained reactivity: signals hold values, effects re-run when the signals they read change.
let currentObserver = null;
let batchDepth = 0;
const pendingEffects = new Set();

function flush() {
  while (pendingEffects.size > 0) {
    const effects = Array.from(pendingEffects);
    pendingEffects.clear();
    for (const effect of effects) effect.run();
  }
}

export function signal(initial, equals = Object.is) {
  let value = initial;
  const observers = new Set();
  function read() {
    if (currentObserver) {
      observers.add(currentObserver);
      currentObserver.sources.add(observers);
    }
    return value;
  }
  read.peek = () => value;
  read.set = (next) => {
    if (typeof next === 'function') next = next(value);
    if (equals(value, next)) return;
    value = next;
    for (const observer of Array.from(observers)) pendingEffects.add(observer);
    if (batchDepth === 0) flush();
  };
  read.update = (fn) => read.set(fn(value));
  return read;
}

export function effect(fn) {
  const observer = {
    sources: new Set(),
    cleanup: null,
    disposed: false,
    run() {
      if (this.disposed) return;
      for (const source of this.sources) source.delete(this);
      this.sources.clear();
      if (typeof this.cleanup === 'function') this.cleanup();
      const previous = currentObserver;
      currentObserver = this;
      try {
        this.cleanup = fn();
      } finally {
        currentObserver = previous;
      }
    },
  };
  observer.run();
  return () => {
    observer.disposed = true;
    for (const source of observer.sources) source.delete(observer);
    if (typeof observer.cleanup === 'function') observer.cleanup();
  };
}

export function computed(fn) {
  const result = signal(undefined);
  effect(() => result.set(fn()));
  const read = () => result();
  read.peek = result.peek;
  return read;
}

export function batch(fn) {
  batchDepth += 1;
  try {
    return fn();
  } finally {
    batchDepth -= 1;
    if (batchDepth === 0) flush();
  }
}

export function untrack(fn) {
  const previous = currentObserver;
  currentObserver = null;
  try {
    return fn();
  } finally {
    currentObserver = previous;
  }
}
