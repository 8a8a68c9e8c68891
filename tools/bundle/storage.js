// Settings kept in localStorage as versioned JSON; unreadable or foreign values fall back to defaults.
const PREFIX = 'tessarin:';
const VERSION = 3;

const migrations = {
  1: (data) => ({ ...data, platforms: data.platform ? [data.platform] : ['windows'] }),
  2: (data) => {
    const { hideTitleBar, ...rest } = data;
    return { ...rest, window: { ...(rest.window || {}), hideTitleBar: Boolean(hideTitleBar) } };
  },
};

function available() {
  try {
    const probe = PREFIX + '__probe__';
    window.localStorage.setItem(probe, probe);
    window.localStorage.removeItem(probe);
    return true;
  } catch (error) {
    return false;
  }
}

const memory = new Map();
const persistent = available();

export function read(name, fallback) {
  const raw = persistent ? window.localStorage.getItem(PREFIX + name) : memory.get(name);
  if (raw == null) return fallback;
  try {
    let { version, data } = JSON.parse(raw);
    if (typeof version !== 'number' || version > VERSION) return fallback;
    while (version < VERSION) {
      const migrate = migrations[version];
      data = migrate ? migrate(data) : data;
      version += 1;
    }
    return data;
  } catch (error) {
    console.warn(`[storage] discarding unreadable value for ${name}`, error);
    return fallback;
  }
}

export function write(name, data) {
  const raw = JSON.stringify({ version: VERSION, data });
  if (persistent) {
    try {
      window.localStorage.setItem(PREFIX + name, raw);
      return true;
    } catch (error) {
      console.warn(`[storage] cannot store ${name}`, error);
      return false;
    }
  }
  memory.set(name, raw);
  return true;
}

export function remove(name) {
  if (persistent) window.localStorage.removeItem(PREFIX + name);
  else memory.delete(name);
}

export function keys() {
  if (!persistent) return Array.from(memory.keys());
  const names = [];
  for (let i = 0; i < window.localStorage.length; i += 1) {
    const key = window.localStorage.key(i);
    if (key && key.startsWith(PREFIX)) names.push(key.slice(PREFIX.length));
  }
  return names;
}
