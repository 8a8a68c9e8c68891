// The code-hosting service's REST interface: the builder forks a template repository, writes the form
// into it and starts its build workflow, then follows the run until the installers are ready.
const API = 'https://api.forge.example';
const DEFAULT_TIMEOUT = 20000;

export class ApiError extends Error {
  constructor(status, message, body) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function request(token, method, path, body, { timeout = DEFAULT_TIMEOUT, retries = 2 } = {}) {
  for (let attempt = 0; ; attempt += 1) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeout);
    try {
      const response = await fetch(API + path, {
        method,
        signal: controller.signal,
        headers: {
          Accept: 'application/json',
          Authorization: `Bearer ${token}`,
          ...(body ? { 'Content-Type': 'application/json' } : {}),
        },
        body: body ? JSON.stringify(body) : undefined,
      });
      if (response.status === 204) return null;
      const text = await response.text();
      const data = text ? JSON.parse(text) : null;
      if (response.ok) return data;
      const retryable = response.status >= 500 || response.status === 429;
      if (!retryable || attempt >= retries) {
        throw new ApiError(response.status, (data && data.message) || response.statusText, data);
      }
      const after = Number(response.headers.get('retry-after'));
      await sleep(Number.isFinite(after) && after > 0 ? after * 1000 : 1000 * 2 ** attempt);
    } catch (error) {
      if (error instanceof ApiError || attempt >= retries) throw error;
      await sleep(1000 * 2 ** attempt);
    } finally {
      clearTimeout(timer);
    }
  }
}

export async function currentUser(token) {
  return request(token, 'GET', '/user');
}

export async function ensureFork(token, owner, template) {
  const user = await currentUser(token);
  try {
    return await request(token, 'GET', `/repos/${user.login}/${template}`);
  } catch (error) {
    if (!(error instanceof ApiError) || error.status !== 404) throw error;
  }
  await request(token, 'POST', `/repos/${owner}/${template}/forks`, { default_branch_only: true });
  for (let i = 0; i < 30; i += 1) {
    await sleep(2000);
    try {
      return await request(token, 'GET', `/repos/${user.login}/${template}`);
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 404) throw error;
    }
  }
  throw new ApiError(408, 'The fork did not appear in time');
}

function encodeContent(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

export async function writeFile(token, repo, path, text, message) {
  let sha;
  try {
    sha = (await request(token, 'GET', `/repos/${repo}/contents/${path}`)).sha;
  } catch (error) {
    if (!(error instanceof ApiError) || error.status !== 404) throw error;
  }
  return request(token, 'PUT', `/repos/${repo}/contents/${path}`, { message, content: encodeContent(text), sha });
}

export async function dispatchWorkflow(token, repo, workflow, inputs) {
  await request(token, 'POST', `/repos/${repo}/actions/workflows/${workflow}/dispatches`, { ref: 'main', inputs });
}

export async function latestRun(token, repo, workflow) {
  const data = await request(token, 'GET', `/repos/${repo}/actions/workflows/${workflow}/runs?per_page=1`);
  return data.workflow_runs[0] || null;
}

export async function artifacts(token, repo, runId) {
  const data = await request(token, 'GET', `/repos/${repo}/actions/runs/${runId}/artifacts`);
  return data.artifacts.map((artifact) => ({
    id: artifact.id,
    name: artifact.name,
    size: artifact.size_in_bytes,
    expired: artifact.expired,
    url: artifact.archive_download_url,
  }));
}
