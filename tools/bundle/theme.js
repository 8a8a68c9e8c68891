// Light and dark themes; the index document applies the stored one before the bundle loads.
import { signal, effect } from './reactive.js';

const THEMES = ['light', 'dark'];

function stored() {
  try {
    return window.localStorage.getItem('theme');
  } catch (error) {
    return null;
  }
}

export const theme = signal(THEMES.includes(stored()) ? stored() : 'light');

effect(() => {
  const value = theme();
  document.documentElement.setAttribute('data-theme', value);
  try {
    window.localStorage.setItem('theme', value);
  } catch (error) {
    // Private windows may refuse storage; the theme still applies for this visit.
  }
});

export function toggleTheme() {
  theme.update((value) => (value === 'light' ? 'dark' : 'light'));
}

export function followSystem() {
  const query = window.matchMedia('(prefers-color-scheme: dark)');
  const apply = () => theme.set(query.matches ? 'dark' : 'light');
  query.addEventListener('change', apply);
  apply();
  return () => query.removeEventListener('change', apply);
}
