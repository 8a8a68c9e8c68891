// A gallery of ready-made site wrappers: picking one fills the form with its address, name and window.
import { h } from './dom.js';
import { signal, computed } from './reactive.js';
import { t } from './i18n.js';
import { templates, categories } from './template-data.js';
import { icons } from './icons.js';
import { values, setValue } from './editor.js';

const query = signal('');
const category = signal('all');

const visible = computed(() => {
  const words = query().toLowerCase().split(/\s+/).filter(Boolean);
  return templates.filter((item) => {
    if (category() !== 'all' && item.category !== category()) return false;
    const haystack = `${item.name} ${item.description} ${item.tags.join(' ')}`.toLowerCase();
    return words.every((word) => haystack.includes(word));
  });
});

function Icon(name, size = 20) {
  const path = icons[name] || icons.app;
  return h('svg', { class: 'icon', viewBox: '0 0 24 24', width: size, height: size, 'aria-hidden': 'true' },
    h('path', { d: path, fill: 'currentColor' }));
}

function apply(item) {
  setValue('name', item.name);
  setValue('url', item.url);
  setValue('width', item.window.width);
  setValue('height', item.window.height);
  if (item.userAgent) setValue('userAgent', item.userAgent);
  if (!values.peek().identifier) setValue('identifier', `com.tessarin.${item.id.replace(/[^a-z0-9]/g, '')}`);
}

export function TemplateGallery({ onPick }) {
  return h('div', { class: 'gallery' },
    h('div', { class: 'gallery-filters' },
      h('input', { type: 'search', placeholder: t('gallery.search'), value: () => query(), onInput: (e) => query.set(e.target.value) }),
      h('select', { value: () => category(), onChange: (e) => category.set(e.target.value) },
        h('option', { value: 'all' }, t('gallery.all')),
        categories.map((c) => h('option', { value: c.id }, t(c.title))))),
    () => h('p', { class: 'gallery-count' }, t('gallery.count', { count: visible().length })),
    h('ul', { class: 'gallery-grid' },
      () => visible().slice(0, 120).map((item) =>
        h('li', { class: 'gallery-card', style: { '--accent': item.color } },
          h('button', { type: 'button', onClick: () => { apply(item); onPick(item); } },
            Icon(item.icon, 28),
            h('strong', null, item.name),
            h('span', { class: 'gallery-url' }, new URL(item.url).host),
            h('span', { class: 'gallery-description' }, item.description))))));
}
