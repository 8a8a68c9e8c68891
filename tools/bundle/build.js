// The build of one application: idle, preparing, queued, running, done or failed, with a log the page shows.
import { signal, batch } from './reactive.js';
import * as api from './api.js';

const TEMPLATE_OWNER = 'tessarin-builder';
const TEMPLATE_REPO = 'site-wrapper-template';
const WORKFLOW = 'release.yml';
const POLL_INTERVAL = 8000;

export const state = signal('idle');
export const log = signal([]);
export const result = signal(null);

function note(message, level = 'info') {
  log.update((entries) => [...entries, { at: new Date(), level, message }].slice(-200));
}

export function settingsFile(form) {
  return JSON.stringify(
    {
      name: form.name,
      url: form.url,
      identifier: form.identifier,
      version: form.version,
      window: {
        width: Number(form.width),
        height: Number(form.height),
        resizable: Boolean(form.resizable),
        fullscreen: Boolean(form.fullscreen),
        hideTitleBar: Boolean(form.hideTitleBar),
        userAgent: form.userAgent || undefined,
      },
      platforms: form.platforms,
    },
    null,
    2,
  );
}

let cancelled = false;

export function cancel() {
  cancelled = true;
  state.set('idle');
  note('Build cancelled', 'warn');
}

export async function start(token, form) {
  cancelled = false;
  batch(() => {
    state.set('preparing');
    log.set([]);
    result.set(null);
  });
  try {
    note(`Preparing ${form.name} ${form.version}`);
    const repo = await api.ensureFork(token, TEMPLATE_OWNER, TEMPLATE_REPO);
    note(`Using ${repo.full_name}`);
    await api.writeFile(token, repo.full_name, 'app.json', settingsFile(form), `Build ${form.name} ${form.version}`);
    const before = await api.latestRun(token, repo.full_name, WORKFLOW);
    await api.dispatchWorkflow(token, repo.full_name, WORKFLOW, { platforms: form.platforms.join(',') });
    state.set('queued');
    note('Build queued');
    let run = before;
    while (!cancelled) {
      await new Promise((resolve) => setTimeout(resolve, POLL_INTERVAL));
      run = await api.latestRun(token, repo.full_name, WORKFLOW);
      if (!run || (before && run.id === before.id)) continue;
      if (run.status === 'in_progress' && state.peek() !== 'running') {
        state.set('running');
        note(`Build running: ${run.html_url}`);
      }
      if (run.status === 'completed') break;
    }
    if (cancelled) return;
    if (run.conclusion !== 'success') throw new Error(`The build ended with "${run.conclusion}"`);
    const files = await api.artifacts(token, repo.full_name, run.id);
    batch(() => {
      result.set({ run: run.html_url, files });
      state.set('done');
    });
    note(`Build finished: ${files.length} installers`);
  } catch (error) {
    note(error.message || String(error), 'error');
    state.set('failed');
  }
}
