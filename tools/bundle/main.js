// Entry point of the builder page.
import { h, mount } from './dom.js';
import { createRouter, navigate } from './router.js';
import { theme, toggleTheme } from './theme.js';
import { t, locale } from './i18n.js';
import { Editor, BuildLog } from './editor.js';
import { SupportDialog, open as supportOpen, logo } from './support.js';
import { TemplateGallery } from './gallery.js';

function Header() {
  return h('header', { class: 'app-header' },
    h('a', { class: 'brand', href: '#/' }, h('img', { src: logo, alt: '', width: 28, height: 28 }), 'Tessarin'),
    h('nav', null,
      h('a', { href: '#/' }, t('nav.editor')),
      h('a', { href: '#/templates' }, t('nav.templates')),
      h('a', { href: '#/log' }, t('nav.log'))),
    h('div', { class: 'header-actions' },
      h('select', { class: 'locale', value: () => locale(), onChange: (e) => locale.set(e.target.value) },
        ['en', 'en-xa'].map((code) => h('option', { value: code }, code))),
      h('button', { class: 'icon-button', 'aria-label': t('theme.toggle'), onClick: toggleTheme },
        h('i', { class: () => `iconfont icon-${theme() === 'light' ? 'moon' : 'sun'}` })),
      h('button', { class: 'button ghost', onClick: () => supportOpen.set(true) }, t('support.open'))));
}

const view = createRouter({
  '/': () => Editor(),
  '/templates': () => TemplateGallery({ onPick: () => navigate('/') }),
  '/log': () => BuildLog(),
  '*': () => h('p', { class: 'not-found' }, t('common.notFound')),
});

const root = document.getElementById('app');
mount(root, [Header(), h('main', { class: 'app-main' }, view), SupportDialog()]);
document.documentElement.classList.add('ready');
console.info(`[tessarin] builder ready (${new URL(import.meta.url).pathname})`);
