// The builder form: one section per group of the schema, each field rendered by its own component.
import { h, list } from './dom.js';
import { signal, computed, batch } from './reactive.js';
import { t } from './i18n.js';
import * as storage from './storage.js';
import { schema, groups } from './schema.js';
import { components } from './fields.js';
import * as build from './build.js';

function defaults() {
  const values = {};
  for (const field of schema) values[field.name] = field.default;
  return values;
}

export const values = signal({ ...defaults(), ...storage.read('form', {}) });
export const touched = signal({});

export const errors = computed(() => {
  const form = values();
  const problems = {};
  for (const field of schema) {
    if (!field.check) continue;
    const problem = field.check(form[field.name], form);
    if (problem) problems[field.name] = problem;
  }
  return problems;
});

export const valid = computed(() => Object.keys(errors()).length === 0);

let saveTimer = 0;
export function setValue(name, value) {
  batch(() => {
    values.update((form) => ({ ...form, [name]: value }));
    touched.update((seen) => (seen[name] ? seen : { ...seen, [name]: true }));
  });
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => storage.write('form', values.peek()), 300);
}

export function reset() {
  batch(() => {
    values.set(defaults());
    touched.set({});
  });
  storage.remove('form');
}

function Field(field) {
  const render = components[field.component];
  if (!render) return h('p', { class: 'field-missing' }, `Unknown field type ${field.component}`);
  const problem = () => (touched()[field.name] ? errors()[field.name] : null);
  return h(
    'div',
    { class: () => ({ field: true, invalid: Boolean(problem()), [`field-${field.component}`]: true }) },
    render(field, () => values()[field.name], (value) => setValue(field.name, value)),
    () => (problem() ? h('p', { class: 'field-error', role: 'alert' }, t(problem())) : null),
  );
}

const openGroup = signal(groups[0].id);

export function Editor() {
  return h(
    'form',
    {
      class: 'editor',
      novalidate: true,
      onSubmit: (event) => {
        event.preventDefault();
        touched.set(Object.fromEntries(schema.map((field) => [field.name, true])));
        if (valid.peek()) build.start(storage.read('token', ''), values.peek());
      },
    },
    groups.map((group) =>
      h(
        'section',
        { class: () => ({ group: true, open: openGroup() === group.id }) },
        h('button', { type: 'button', class: 'group-title', onClick: () => openGroup.set(group.id) },
          h('i', { class: `iconfont icon-${group.icon}` }), t(group.title)),
        () => (openGroup() === group.id ? schema.filter((field) => field.group === group.id).map(Field) : null),
      ),
    ),
    h('footer', { class: 'editor-actions' },
      h('button', { type: 'button', class: 'button ghost', onClick: reset }, t('common.reset')),
      h('button', { type: 'submit', class: 'button primary', disabled: () => build.state() === 'running' },
        () => t(build.state() === 'idle' ? 'build.start' : `build.state.${build.state()}`))),
  );
}

export function BuildLog() {
  return h('ol', { class: 'build-log' },
    list(build.log, (entry, index) => index, (entry) =>
      h('li', { class: `log-${entry.level}` }, h('time', null, entry.at.toLocaleTimeString()), ' ', entry.message)));
}
