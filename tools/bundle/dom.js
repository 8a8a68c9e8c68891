// A small element builder over the DOM; reactive children and attributes update in place.
import { effect } from './reactive.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const SVG_TAGS = new Set(['svg', 'path', 'g', 'circle', 'rect', 'line', 'polyline', 'polygon', 'defs', 'use']);

function setAttribute(element, name, value) {
  if (name === 'class' || name === 'className') {
    if (Array.isArray(value)) value = value.filter(Boolean).join(' ');
    else if (value && typeof value === 'object') value = Object.keys(value).filter((k) => value[k]).join(' ');
    element.setAttribute('class', value || '');
  } else if (name === 'style' && value && typeof value === 'object') {
    for (const [key, v] of Object.entries(value)) element.style.setProperty(key, v == null ? '' : String(v));
  } else if (name.startsWith('on') && typeof value === 'function') {
    element.addEventListener(name.slice(2).toLowerCase(), value);
  } else if (name === 'ref' && typeof value === 'function') {
    value(element);
  } else if (value === false || value == null) {
    element.removeAttribute(name);
  } else if (name in element && !SVG_TAGS.has(element.localName)) {
    element[name] = value;
  } else {
    element.setAttribute(name, value === true ? '' : String(value));
  }
}

function appendChild(parent, child) {
  if (child == null || child === false || child === true) return;
  if (Array.isArray(child)) {
    for (const c of child) appendChild(parent, c);
  } else if (typeof child === 'function') {
    const start = document.createComment('');
    const end = document.createComment('');
    parent.append(start, end);
    effect(() => {
      const value = child();
      while (start.nextSibling && start.nextSibling !== end) start.nextSibling.remove();
      const fragment = document.createDocumentFragment();
      appendChild(fragment, value);
      end.before(fragment);
    });
  } else if (child instanceof Node) {
    parent.append(child);
  } else {
    parent.append(document.createTextNode(String(child)));
  }
}

export function h(tag, props, ...children) {
  if (typeof tag === 'function') return tag({ ...(props || {}), children });
  const element = SVG_TAGS.has(tag) ? document.createElementNS(SVG_NS, tag) : document.createElement(tag);
  for (const [name, value] of Object.entries(props || {})) {
    if (typeof value === 'function' && !name.startsWith('on') && name !== 'ref') {
      effect(() => setAttribute(element, name, value()));
    } else {
      setAttribute(element, name, value);
    }
  }
  appendChild(element, children);
  return element;
}

export function mount(root, view) {
  root.textContent = '';
  appendChild(root, view);
}

export function list(items, key, render) {
  const cache = new Map();
  return () => {
    const next = new Map();
    const nodes = items().map((item, index) => {
      const id = key(item, index);
      const node = cache.get(id) || render(item, index);
      next.set(id, node);
      return node;
    });
    cache.clear();
    for (const [id, node] of next) cache.set(id, node);
    return nodes;
  };
}

export function delegate(root, type, selector, handler) {
  root.addEventListener(type, (event) => {
    const target = event.target instanceof Element ? event.target.closest(selector) : null;
    if (target && root.contains(target)) handler(event, target);
  });
}
