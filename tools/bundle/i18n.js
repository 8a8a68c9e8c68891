// Message lookup with {name} interpolation and CLDR-style plural categories.
import { signal } from './reactive.js';
import { catalogs } from './locales.js';

const FALLBACK = 'en';

function detect() {
  const wanted = (navigator.languages || [navigator.language || FALLBACK]).map((l) => l.toLowerCase());
  for (const language of wanted) {
    if (catalogs[language]) return language;
    const base = language.split('-')[0];
    if (catalogs[base]) return base;
  }
  return FALLBACK;
}

export const locale = signal(detect());

const pluralRules = new Map();
function pluralCategory(language, count) {
  if (!pluralRules.has(language)) {
    try {
      pluralRules.set(language, new Intl.PluralRules(language));
    } catch (error) {
      pluralRules.set(language, new Intl.PluralRules(FALLBACK));
    }
  }
  return pluralRules.get(language).select(count);
}

function interpolate(text, params) {
  return text.replace(/\{(\w+)\}/g, (match, name) => (name in params ? String(params[name]) : match));
}

export function t(key, params = {}) {
  const language = locale();
  const catalog = catalogs[language] || catalogs[FALLBACK];
  let entry = catalog[key] ?? catalogs[FALLBACK][key];
  if (entry == null) {
    if (import.meta.env && import.meta.env.DEV) console.warn(`[i18n] missing message ${key}`);
    return key;
  }
  if (typeof entry === 'object') {
    const category = typeof params.count === 'number' ? pluralCategory(language, params.count) : 'other';
    entry = entry[category] ?? entry.other;
  }
  return interpolate(entry, params);
}

export function formatBytes(bytes) {
  const units = ['B', 'KB', 'MB', 'GB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return new Intl.NumberFormat(locale.peek(), { maximumFractionDigits: unit === 0 ? 0 : 1 }).format(value) + ' ' + units[unit];
}

export function formatDate(date) {
  return new Intl.DateTimeFormat(locale.peek(), { dateStyle: 'medium', timeStyle: 'short' }).format(date);
}
