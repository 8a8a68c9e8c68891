// Hash routes: "#/path?query"; patterns name parameters as ":name".
import { signal } from './reactive.js';

function parse(hash) {
  const text = hash.replace(/^#/, '') || '/';
  const [path, query = ''] = text.split('?');
  return { path: path || '/', query: Object.fromEntries(new URLSearchParams(query)) };
}

export const route = signal(parse(window.location.hash));

window.addEventListener('hashchange', () => route.set(parse(window.location.hash)));

export function navigate(path, query) {
  const search = query ? '?' + new URLSearchParams(query).toString() : '';
  window.location.hash = '#' + path + search;
}

function compile(pattern) {
  const names = [];
  const source = pattern
    .split('/')
    .map((part) => {
      if (part.startsWith(':')) {
        names.push(part.slice(1));
        return '([^/]+)';
      }
      return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    })
    .join('/');
  return { regex: new RegExp('^' + source + '/?$'), names };
}

export function createRouter(table) {
  const compiled = Object.entries(table).map(([pattern, view]) => ({ ...compile(pattern), view }));
  return () => {
    const { path, query } = route();
    for (const { regex, names, view } of compiled) {
      const match = regex.exec(path);
      if (!match) continue;
      const params = Object.fromEntries(names.map((name, i) => [name, decodeURIComponent(match[i + 1])]));
      return view({ params, query });
    }
    return table['*'] ? table['*']({ params: {}, query }) : null;
  };
}
