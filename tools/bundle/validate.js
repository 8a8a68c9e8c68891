// Validation of what the user types into the builder form; every check returns a message key or null.
const IDENTIFIER = /^[a-zA-Z][a-zA-Z0-9-]*(\.[a-zA-Z][a-zA-Z0-9-]*){2,}$/;
const SEMVER = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$/;
const RESERVED_NAMES = new Set(['con', 'prn', 'aux', 'nul', 'com1', 'com2', 'com3', 'lpt1', 'lpt2', 'lpt3']);

export function required(value) {
  return value == null || String(value).trim() === '' ? 'validation.required' : null;
}

export function url(value) {
  if (!value) return null;
  try {
    const parsed = new URL(value);
    if (parsed.protocol !== 'https:' && parsed.protocol !== 'http:') return 'validation.url.scheme';
    if (!parsed.hostname.includes('.') && parsed.hostname !== 'localhost') return 'validation.url.host';
    return null;
  } catch (error) {
    return 'validation.url.invalid';
  }
}

export function appName(value) {
  if (!value) return null;
  if (value.length > 64) return 'validation.name.long';
  if (/[<>:"/\\|?*\u0000-\u001f]/.test(value)) return 'validation.name.characters';
  if (RESERVED_NAMES.has(value.toLowerCase())) return 'validation.name.reserved';
  return null;
}

export function identifier(value) {
  if (!value) return null;
  return IDENTIFIER.test(value) ? null : 'validation.identifier';
}

export function version(value) {
  if (!value) return null;
  return SEMVER.test(value) ? null : 'validation.version';
}

export function integer(min, max) {
  return (value) => {
    if (value === '' || value == null) return null;
    const number = Number(value);
    if (!Number.isInteger(number)) return 'validation.integer';
    if (number < min || number > max) return 'validation.range';
    return null;
  };
}

export function oneOf(options) {
  const allowed = new Set(options.map((option) => option.value));
  return (value) => (value == null || allowed.has(value) ? null : 'validation.option');
}

export function pattern(regex, key) {
  return (value) => (!value || regex.test(value) ? null : key);
}

export function all(...checks) {
  return (value, form) => {
    for (const check of checks) {
      const problem = check(value, form);
      if (problem) return problem;
    }
    return null;
  };
}
