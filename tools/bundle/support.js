// The "support the project" dialog with the two payment codes, and the builder's logo.
import { h } from './dom.js';
import { signal } from './reactive.js';
import { t } from './i18n.js';

export const logo = '/assets/tessarin-Cl_cn6fO.png';

const CODES = [
  { id: 'weixin', image: '/assets/weixin-B3zYe8Iz.png', width: 1225, height: 1335 },
  { id: 'zhifubao', image: '/assets/zhifubao-PTDg1GZ1.png', width: 1042, height: 1260 },
];

export const open = signal(false);
const selected = signal(CODES[0].id);

function preload() {
  for (const code of CODES) {
    const image = new Image();
    image.decoding = 'async';
    image.src = code.image;
  }
}

export function SupportDialog() {
  const close = () => open.set(false);
  const onKey = (event) => {
    if (event.key === 'Escape') close();
  };
  document.addEventListener('keydown', onKey);
  preload();
  return () =>
    open()
      ? h(
          'div',
          { class: 'modal-backdrop', onClick: (event) => event.target === event.currentTarget && close() },
          h(
            'div',
            { class: 'modal support', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'support-title' },
            h('header', { class: 'modal-header' },
              h('img', { src: logo, alt: '', width: 32, height: 32 }),
              h('h2', { id: 'support-title' }, t('support.title')),
              h('button', { class: 'icon-button', 'aria-label': t('common.close'), onClick: close },
                h('i', { class: 'iconfont icon-close' }))),
            h('p', { class: 'support-text' }, t('support.text')),
            h('div', { class: 'segmented', role: 'tablist' },
              CODES.map((code) =>
                h('button', {
                  role: 'tab',
                  class: () => ({ segment: true, active: selected() === code.id }),
                  'aria-selected': () => String(selected() === code.id),
                  onClick: () => selected.set(code.id),
                }, t(`support.${code.id}`)))),
            () => {
              const code = CODES.find((c) => c.id === selected());
              return h('img', {
                class: 'support-code',
                src: code.image,
                alt: t(`support.${code.id}.alt`),
                width: Math.round(code.width / 5),
                height: Math.round(code.height / 5),
              });
            },
          ),
        )
      : null;
}
