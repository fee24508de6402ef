// Three tasks done as an agent does them: quelt-desktop-mcp on this (private, real) desktop,
// driven by the official MCP SDK client, every target picked from what a model reads in an
// observation (roles, titles and values of the outline and its structuredContent), never from
// coordinates known in advance. Each task's effect is checked through the application's own
// report, and the tool calls it took are counted.
//
//   gtk    fill and submit the GTK fixture's form (tests/linux/fixture_app.py)
//   login  log in on a browser login page (tests/linux/login_page.html, Firefox ESR)
//   qt     choose "Courier" in the Qt form's Font combo box (tests/linux/qt_form_app.py)
//
// The agent uses the server's tools where they exist (tools/list says which): launch,
// list_applications and activate to start and switch applications, type_keys for a password.
// Where one is missing it does what a model would do with those there are: the shell starts or
// raises an application (one call outside MCP, counted apart), a password is typed with one
// key_press per character.
//
// Runs inside tests/linux/run-desktop.sh. Environment: QUELT_MCP_SERVER (the server to run),
// QUELT_AGENT_TASKS (a comma-separated subset of the tasks), QUELT_AGENT_BROWSER ("firefox",
// the default, or "chromium"). With --json FILE the results are also written to FILE. Exit
// status: 0 when every task that ran succeeded, 1 when one failed, 77 when none could run.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import {
  chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The MCP SDK client that tests/mcp installs (scripts/setup.sh, npm ci).
const kSdk = join(here, '..', 'mcp', 'node_modules', '@modelcontextprotocol', 'sdk', 'dist', 'esm',
  'client');
const SKIP = 77;
const PYTHON = '/usr/bin/python3'; // Debian's, with the GTK bindings and PyQt5
const NAME = 'Ada Lovelace';
const LOGIN_USER = 'ada';
const LOGIN_PASSWORD = 'Tr0ub4dor&3'; // the login page's; typed, never printed
const kVerbose = !!process.env.QUELT_AGENT_VERBOSE; // every call and the text it returned
const SESSION_SECONDS = 110; // the whole run, so that CTest's bound is never what stops it

// ---------------------------------------------------------------------------------------------
// What a model reads: the outline's lines.

// One outline line: `[mark] Role "title" value="..." flags @x,y wxh`.
const kLine = /^(\s*)\[(\d+)\] (\S+)((?: "(?:[^"\\]|\\.)*")?)((?: value="(?:[^"\\]|\\.)*")?)(.*)$/;

export function parseOutline(text) {
  const nodes = [];
  for (const line of text.split('\n')) {
    const m = kLine.exec(line);
    if (!m) continue;
    const rest = m[6];
    const bounds = /@(-?[\d.]+),(-?[\d.]+) ([\d.]+)x([\d.]+)/.exec(rest);
    nodes.push({
      depth: m[1].length / 2,
      mark: Number(m[2]),
      role: m[3],
      title: m[4] ? JSON.parse(m[4].trim()) : undefined,
      value: m[5] ? JSON.parse(m[5].trim().slice('value='.length)) : undefined,
      flags: rest.replace(/@.*$/, '').trim().split(/\s+/).filter(Boolean),
      bounds: bounds ? bounds.slice(1).map(Number) : undefined,
      line: line.trim(),
    });
  }
  return nodes;
}

const textOf = (result) => result?.content?.find((c) => c.type === 'text')?.text ?? '';
// A model's next look comes after its turn: about a second.
const kLookAgainMs = 1000;
const deadlineAt = (seconds) => Date.now() + seconds * 1000;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---------------------------------------------------------------------------------------------
// The agent: a client whose every tool call is counted against the task at hand.

class Agent {
  constructor(client, tools) {
    this.client = client;
    this.tools = tools; // name -> the properties of its inputSchema
    this.task = null;
    this.latest = [];
  }

  has(tool, argument) {
    const properties = this.tools.get(tool);
    return !!properties && (argument === undefined || argument in properties);
  }

  begin(name) {
    this.task = { name, calls: [], waiting: 0, chars: 0, shell: [], fallbacks: [], notes: [] };
    return this.task;
  }

  async call(name, args = {}) {
    const started = Date.now();
    const result = await this.client.callTool({ name, arguments: args }, undefined,
      { timeout: 90000 });
    this.task.calls.push({ tool: name, ms: Date.now() - started, error: !!result.isError });
    this.task.chars += textOf(result).length;
    // The outline the model read last (an observe's, or an action's with observeAfter) is the
    // one it picks its next target from.
    const nodes = result.isError ? [] : parseOutline(textOf(result));
    if (nodes.length) this.latest = nodes;
    if (kVerbose) {
      // What is typed as keys may be a password: never printed.
      const shown = { ...args };
      if (name === 'type_keys') shown.text = '…';
      if (name === 'key_press') shown.keys = '…';
      console.log(`→ ${name} ${JSON.stringify(shown)}${result.isError ? ' (error)' : ''}\n` +
        textOf(result).split('\n').slice(0, 60).map((l) => `    ${l}`).join('\n'));
    }
    return result;
  }

  // What the shell does for the agent where no tool does it: one call outside MCP.
  shell(what, run) {
    this.task.shell.push(what);
    return run();
  }

  fallback(why) {
    this.task.fallbacks.push(why);
  }

  note(text) {
    this.task.notes.push(text);
  }

  // An observation; the nodes a model reads in its outline.
  async observe(args = {}) {
    // Where observe can wait for the screen to settle, a model asks it to: an application
    // that is still drawing is not read half-way.
    if (this.has('observe', 'wait_for_settle')) args = { wait_for_settle: true, ...args };
    const result = await this.call('observe', args);
    if (result.isError) return { result, nodes: [], text: textOf(result) };
    const text = textOf(result);
    return { result, nodes: parseOutline(text), text };
  }

  // Observes until pick() finds what the task needs, as a model does while an application is
  // still coming up: when the first look misses, one wait_until for the window (or element)
  // the task names, then looks again. Every look and wait is a counted call.
  async observeUntil(pick, what, wait = {}, seconds = 40) {
    const end = deadlineAt(seconds);
    let waited = false;
    for (;;) {
      const seen = await this.observe();
      const picked = pick(seen.nodes, seen);
      if (picked) return { ...seen, picked };
      this.task.waiting++;
      if (Date.now() > end) throw new Error(`never saw ${what}; last outline:\n${seen.text}`);
      if (!waited && Object.keys(wait).length && !seen.result.isError) {
        waited = true;
        this.task.waiting++;
        await this.call('wait_until', { ...wait, timeoutMs: 30000 });
        continue;
      }
      await pause(kLookAgainMs);
    }
  }

  // An action on the element of the latest outline that pick() chooses. A refusal of what
  // changed since that observation is what a model follows: observe, find the element again
  // by what it is, retry.
  async act(tool, pick, args, what) {
    for (let attempt = 0; ; attempt++) {
      const node = this.latest.find(pick);
      if (!node) throw new Error(`${what} is not in the latest outline`);
      const result = await this.call(tool, { mark: node.mark, ...args });
      if (!result.isError) return result;
      const text = textOf(result);
      if (attempt >= 2 || !/observe|rejected/i.test(text)) {
        throw new Error(`${tool} on ${what} failed: ${text}`);
      }
      this.note(`${tool} on ${what} refused ("${text.replace(/\s+/g, ' ')}"); observed again`);
      await this.observe();
    }
  }
}

const find = (nodes, test) => nodes?.find(test);
// The outline's first line names the window in front: `App, window "Title" (process N): ...`.
const inWindow = (look, title) =>
  look.text.split('\n')[0].includes(`window ${JSON.stringify(title)}`);
const byRole = (role, title) => (n) =>
  n.role === role && (title === undefined || n.title === title);


// ---------------------------------------------------------------------------------------------
// The desktop the agent finds: desktop entries of the three applications, each started through
// a script that sends the application's own reports to a file (a launched application's
// standard output is the null device).

class Desktop {
  constructor() {
    this.home = mkdtempSync(join(tmpdir(), 'quelt-agent-tasks-'));
    this.entries = join(this.home, 'applications');
    mkdirSync(this.entries);
    this.scripts = {};
  }

  // A desktop entry NAME whose Exec runs argv with its standard output appended to a report file.
  addApplication(id, name, argv, env = {}) {
    const reports = join(this.home, `${id}.jsonl`);
    const pidFile = join(this.home, `${id}.pid`);
    const script = join(this.home, `${id}.sh`);
    const quote = (s) => `'${String(s).replaceAll("'", "'\\''")}'`;
    const exports = Object.entries(env).map(([k, v]) => `export ${k}=${quote(v)}\n`).join('');
    writeFileSync(script, `#!/bin/sh\n${exports}echo $$ >${quote(pidFile)}\n` +
      `exec ${argv.map(quote).join(' ')} >>${quote(reports)} 2>/dev/null\n`);
    chmodSync(script, 0o755);
    writeFileSync(join(this.entries, `${id}.desktop`),
      `[Desktop Entry]\nType=Application\nName=${name}\nExec=${script}\n`);
    this.scripts[id] = { script, reports, pidFile, name };
  }

  // Starts an application as a user's shell does, detached from us.
  start(id) {
    const child = spawn(this.scripts[id].script, [], { detached: true, stdio: 'ignore' });
    child.unref();
  }

  pid(id) {
    const file = this.scripts[id].pidFile;
    return existsSync(file) ? Number(readFileSync(file, 'utf8').trim()) : null;
  }

  reports(id) {
    const file = this.scripts[id].reports;
    if (!existsSync(file)) return [];
    return readFileSync(file, 'utf8').split('\n').filter(Boolean).flatMap((line) => {
      try {
        return [JSON.parse(line)];
      } catch {
        return [];
      }
    });
  }

  // Ends the applications started here (by the pids their scripts wrote) and waits until
  // they are gone, so that none writes into the scratch folder while it is removed.
  async close() {
    const alive = (pid) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    const pids = Object.keys(this.scripts).map((id) => this.pid(id)).filter(Boolean);
    for (const signal of ['SIGTERM', 'SIGKILL']) {
      for (const pid of pids.filter(alive)) {
        try {
          process.kill(pid, signal);
        } catch {
          // ended meanwhile
        }
      }
      const end = deadlineAt(10);
      while (pids.some(alive) && Date.now() < end) await pause(50);
    }
    rmSync(this.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// Polls a report source until predicate holds for one of its reports.
async function waitReport(reports, predicate, what, seconds = 20) {
  const end = deadlineAt(seconds);
  for (;;) {
    const found = reports().find(predicate);
    if (found) return found;
    if (Date.now() > end) {
      throw new Error(`the application did not report ${what} within ${seconds} s; ` +
        `it reported ${JSON.stringify(reports())}`);
    }
    await pause(50);
  }
}

// Serves the login page on the loopback interface and keeps what the page reports.
async function startPageServer() {
  const page = readFileSync(join(here, 'login_page.html'));
  const reports = [];
  const server = createServer((request, response) => {
    if (request.method === 'POST' && request.url === '/report') {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        try {
          reports.push(JSON.parse(body));
        } catch {
          // not a report
        }
        response.writeHead(204).end();
      });
      return;
    }
    if (request.url === '/login_page.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
      return;
    }
    response.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/login_page.html`;
  return { url, reports: () => reports, close: () => server.close() };
}

// The browser's command line and profile, as the browser form cases start it.
function browserArgv(kind, url, profile) {
  const code = `import json, sys; sys.path.insert(0, ${JSON.stringify(here)}); ` +
    'import form_cases; ' +
    `print(json.dumps(form_cases.${kind}_argv(sys.argv[1], sys.argv[2], sys.argv[3])))`;
  const executable = kind === 'firefox' ? 'firefox-esr' : 'chromium';
  const which = spawnSync('sh', ['-c', `command -v ${executable}`], { encoding: 'utf8' });
  if (which.status !== 0) return null;
  const made = spawnSync(PYTHON, ['-c', code, which.stdout.trim(), url, profile],
    { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`browser command line: ${made.stderr}`);
  return JSON.parse(made.stdout);
}

function pythonHas(module) {
  return spawnSync(PYTHON, ['-c', `import ${module}`], { stdio: 'ignore' }).status === 0;
}

// ---------------------------------------------------------------------------------------------
// Starting and switching applications, with the tools when the server has them.

async function startApplication(agent, desktop, id) {
  const name = desktop.scripts[id].name;
  if (agent.has('launch')) {
    const result = await agent.call('launch', { application: name });
    if (result.isError) throw new Error(`launch ${name}: ${textOf(result)}`);
    return;
  }
  agent.fallback('no launch tool: the shell started the application');
  agent.shell(`start ${name}`, () => desktop.start(id));
}

async function switchToApplication(agent, desktop, id) {
  const name = desktop.scripts[id].name;
  if (agent.has('list_applications') && agent.has('activate')) {
    const listed = await agent.call('list_applications');
    // The model matches the name it was given against the list's lines.
    const lines = textOf(listed).split('\n');
    const words = name.toLowerCase().split(/\s+/);
    const line = lines.find((l) => /^processId \d+:/.test(l) &&
      words.every((w) => l.toLowerCase().includes(w)));
    const fallbackLine = lines.find((l) => /^processId \d+:/.test(l) &&
      words.slice(1).every((w) => l.toLowerCase().includes(w)));
    const chosen = line ?? fallbackLine;
    if (!chosen) throw new Error(`${name} is not in list_applications:\n${textOf(listed)}`);
    const processId = Number(/^processId (\d+):/.exec(chosen)[1]);
    const activated = await agent.call('activate', { processId });
    if (activated.isError || activated.structuredContent?.activated === false) {
      throw new Error(`activate ${name}: ${textOf(activated)}`);
    }
    return;
  }
  agent.fallback('no list_applications/activate tools: the shell raised the window');
  agent.shell(`raise ${name}`, () => {
    const raised = spawnSync(PYTHON, [join(here, 'raise_window.py'), String(desktop.pid(id))],
      { encoding: 'utf8' });
    if (raised.status !== 0) throw new Error(`raise_window.py: ${raised.stderr}`);
  });
}

// A password typed into a field whose value cannot be set.
async function typePassword(agent, pickField, password) {
  if (agent.has('type_keys')) {
    await agent.act('type_keys', pickField, { text: password }, 'the password field');
    return;
  }
  agent.fallback(`no type_keys tool: the password typed as ${password.length} key_press calls`);
  await agent.act('click', pickField, {}, 'the password field');
  for (const ch of password) {
    const keys = /[A-Z]/.test(ch) ? ['SHIFT', ch.toLowerCase()]
      : kShifted[ch] ? ['SHIFT', kShifted[ch]] : [ch === ' ' ? 'SPACE' : ch];
    const result = await agent.call('key_press', { keys });
    if (result.isError) throw new Error(`key_press: ${textOf(result)}`);
  }
}

// The US keyboard's shifted characters, by the key that types them.
const kShifted = {
  '!': '1', '@': '2', '#': '3', '$': '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9',
  ')': '0', '_': '-', '+': '=', '{': '[', '}': ']', ':': ';', '"': "'", '<': ',', '>': '.',
  '?': '/', '~': '`', '|': '\\',
};

// ---------------------------------------------------------------------------------------------
// The tasks. Each returns what the model could verify from what it read.

const TASKS = {
  async gtk(agent, desktop) {
    // "Fill in the name Ada Lovelace, tick Remember me and submit the Quelt Fixture's form."
    await startApplication(agent, desktop, 'gtk');
    const name = byRole('AXTextField', 'Name');
    const remember = byRole('AXCheckBox', 'Remember me');
    await agent.observeUntil(
      (nodes, look) =>
        inWindow(look, 'Quelt Fixture') && find(nodes, name) && find(nodes, remember),
      'the Name field and Remember me', { windowTitle: 'Quelt Fixture' });
    await agent.act('click', remember, {}, 'Remember me');
    if (agent.has('type_keys')) {
      // Typed as keys, the line break is the Enter that submits.
      await agent.act('type_keys', name, { text: `${NAME}\n`, observeAfter: true },
        'the Name field');
    } else {
      agent.fallback('no type_keys tool: type_text, then a click and Return to submit');
      await agent.act('type_text', name, { text: NAME }, 'the Name field');
      await agent.act('click', name, {}, 'the Name field');
      await agent.call('key_press', { keys: ['RETURN'], observeAfter: true });
    }
    const nodes = agent.latest;
    const shown = find(nodes, name)?.value === NAME;
    const checkedShown = find(nodes, remember)?.flags.includes('checked');
    await waitReport(() => desktop.reports('gtk'), (r) => r.submitted === NAME,
      `the form submitted with ${JSON.stringify(NAME)}`);
    await waitReport(() => desktop.reports('gtk').filter((r) => 'checked' in r).slice(-1),
      (r) => r.checked === true, 'Remember me checked');
    return [`name shown ${shown ? 'yes' : 'no'}`,
      `check box shown checked ${checkedShown ? 'yes' : 'no'}`,
      'submission not visible on screen'];
  },

  async login(agent, desktop, context) {
    // "Log in as ada with password ... on the Quelt Login page."
    await startApplication(agent, desktop, 'login');
    const user = byRole('AXTextField', 'User name');
    const password = (n) => n.role === 'AXTextField' && n.title === 'Password';
    const button = byRole('AXButton', 'Log in');
    await agent.observeUntil(
      (nodes, look) => inWindow(look, context.loginWindowTitle) && find(nodes, user) &&
        find(nodes, password) && find(nodes, button),
      'the login form', { windowTitle: context.loginWindowTitle, elementTitle: 'Log in' }, 60);
    await agent.act('type_text', user, { text: LOGIN_USER }, 'the User name field');
    await typePassword(agent, password, LOGIN_PASSWORD);
    const after = await agent.act('click', button, { observeAfter: true }, 'Log in');
    const page = context.page;
    const report = await waitReport(page.reports, (r) => 'login' in r, 'a login attempt');
    if (report.login !== 'ok') {
      throw new Error(`the page refused the login: ${JSON.stringify(report)}`);
    }
    // The model verifies from what it reads: the page's title (or its status line) says who
    // is signed in. Not there yet, it looks again.
    const signedIn = (text) => text.includes(`Signed in as ${LOGIN_USER}`) ||
      text.includes(`Welcome, ${LOGIN_USER}`);
    let shown = signedIn(textOf(after));
    for (let look = 0; look < 2 && !shown; look++) {
      await pause(kLookAgainMs);
      shown = signedIn((await agent.observe()).text);
    }
    return [`signed in shown ${shown ? 'yes' : 'no'}`];
  },

  async qt(agent, desktop) {
    // "In the Quelt Qt Form that is open, choose Courier as the font."
    await switchToApplication(agent, desktop, 'qt');
    const combo = (n) => n.role === 'AXComboBox';
    await agent.observeUntil(
      (nodes, look) => inWindow(look, 'Quelt Qt Form') && find(nodes, combo), 'the Font combo box',
      { windowTitle: 'Quelt Qt Form' });
    await agent.act('click', combo, { observeAfter: true }, 'the combo box');
    // The open list's "Courier", where the outline places it on screen.
    const courier = (n) => n.title === 'Courier' && n.bounds && n.bounds[2] > 0;
    if (!find(agent.latest, courier)) await agent.observe();
    let chosen = false;
    if (find(agent.latest, courier)) {
      await agent.act('click', courier, { observeAfter: true }, 'Courier');
      chosen = comboShows(agent.latest, 'Courier');
    }
    if (!chosen) {
      // The click by mark did not take (or the list gave nothing to click): the keyboard, as
      // a model does when the outline fails it. It follows the list's focused item in the
      // outline down to "Courier", then Return.
      agent.fallback('clicking "Courier" by mark did not choose it: Down keys and Return instead');
      if (!listOpen(agent.latest)) {
        await agent.act('click', combo, { observeAfter: true }, 'the combo box');
      }
      for (let step = 0; step < 6; step++) {
        const focused = find(agent.latest,
          (n) => n.role === 'AXCell' && n.flags.includes('focused'));
        if (focused?.title === 'Courier') break;
        await agent.call('key_press', { keys: ['DOWN'], observeAfter: true });
      }
      await agent.call('key_press', { keys: ['RETURN'], observeAfter: true });
      chosen = comboShows(agent.latest, 'Courier');
    }
    await waitReport(() => desktop.reports('qt'), (r) => r.font === 'Courier',
      'Courier chosen');
    return [`combo shown as Courier ${chosen ? 'yes' : 'no'}`];
  },
};

// An open list has a size on screen.
function listOpen(nodes) {
  const list = find(nodes, (n) => n.role === 'AXList');
  return !!list?.bounds && list.bounds[2] > 0 && list.bounds[3] > 0;
}

function comboShows(nodes, text) {
  const combo = find(nodes, (n) => n.role === 'AXComboBox');
  return !!combo && (combo.value === text || combo.title === text);
}

// ---------------------------------------------------------------------------------------------

function summarise(task) {
  const runs = [];
  for (const call of task.calls) {
    const last = runs[runs.length - 1];
    if (last && last.tool === call.tool) last.count++;
    else runs.push({ tool: call.tool, count: 1 });
  }
  return runs.map((r) => (r.count > 1 ? `${r.tool}×${r.count}` : r.tool)).join(', ');
}

async function main() {
  const server = process.env.QUELT_MCP_SERVER;
  if (!server || !existsSync(server)) {
    console.log('skipped: QUELT_MCP_SERVER does not name quelt-desktop-mcp');
    return SKIP;
  }
  if (!process.env.DISPLAY || !pythonHas('gi')) {
    console.log('skipped: no desktop or no GTK bindings (run inside tests/linux/run-desktop.sh)');
    return SKIP;
  }
  let Client, StdioClientTransport;
  try {
    ({ Client } = await import(pathToFileURL(join(kSdk, 'index.js'))));
    ({ StdioClientTransport } = await import(pathToFileURL(join(kSdk, 'stdio.js'))));
  } catch (error) {
    console.log(`skipped: no MCP SDK client in tests/mcp/node_modules (npm ci): ${error.message}`);
    return SKIP;
  }
  const jsonAt = process.argv.indexOf('--json');
  const jsonFile = jsonAt > 0 ? process.argv[jsonAt + 1] : null;
  let wanted = (process.env.QUELT_AGENT_TASKS || 'gtk,login,qt').split(',').filter(Boolean);
  const skipped = [];
  const end = setTimeout(() => {
    console.error(`the tasks did not finish within ${SESSION_SECONDS} s`);
    process.exit(1);
  }, SESSION_SECONDS * 1000);

  const desktop = new Desktop();
  const context = {};
  let client = null;
  const results = [];
  try {
    desktop.addApplication('gtk', 'Quelt Fixture', [PYTHON, join(here, 'fixture_app.py')]);
    if (wanted.includes('qt')) {
      if (pythonHas('PyQt5.QtWidgets')) {
        desktop.addApplication('qt', 'Quelt Qt Form', [PYTHON, join(here, 'qt_form_app.py')],
          { QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1', QT_QPA_PLATFORM: 'xcb' });
      } else {
        skipped.push('qt: PyQt5 is not installed');
      }
    }
    if (wanted.includes('login')) {
      const kind = process.env.QUELT_AGENT_BROWSER || 'firefox';
      context.page = await startPageServer();
      const profile = join(desktop.home, 'browser-profile');
      mkdirSync(profile);
      const argv = browserArgv(kind, context.page.url, profile);
      if (argv) {
        desktop.addApplication('login', 'Quelt Login', argv);
        context.loginWindowTitle = kind === 'firefox' ? 'Quelt Login — Mozilla Firefox'
          : 'Quelt Login - Chromium';
      } else {
        skipped.push(`login: ${kind} is not installed`);
      }
    }
    wanted = wanted.filter((t) => desktop.scripts[t]);
    if (!wanted.length) {
      console.log(`skipped: ${skipped.join('; ')}`);
      return SKIP;
    }

    // The Qt form is open already, behind what the other tasks start: the agent switches to it.
    if (wanted.includes('qt')) {
      desktop.start('qt');
      await waitReport(() => desktop.reports('qt'), (r) => r.ready, 'ready', 30);
    }

    const transport = new StdioClientTransport({
      command: server,
      args: [],
      env: { ...process.env, XDG_DATA_HOME: desktop.home },
      stderr: 'inherit',
    });
    client = new Client({ name: 'quelt-agent-tasks', version: '1.0.0' });
    await client.connect(transport);
    const tools = new Map((await client.listTools()).tools.map(
      (t) => [t.name, t.inputSchema?.properties ?? {}]));
    const agent = new Agent(client, tools);

    // Once per session: a model reads readiness and asks for what is missing (here the
    // toolkits' accessibility switch, which browsers read when they start).
    const session = agent.begin('session');
    const readiness = await agent.call('readiness');
    if (readiness.structuredContent?.state !== 'ready') {
      await agent.call('request_permissions');
    }
    results.push(session);

    for (const name of wanted) {
      const task = agent.begin(name);
      const started = Date.now();
      try {
        task.verified = await TASKS[name](agent, desktop, context);
        task.ok = true;
      } catch (error) {
        task.ok = false;
        task.error = String(error?.stack ?? error);
      }
      task.seconds = (Date.now() - started) / 1000;
      results.push(task);
    }

    const listed = ['launch', 'list_applications', 'activate', 'type_keys']
      .filter((t) => tools.has(t));
    if (agent.has('observe', 'wait_for_settle')) listed.push('observe wait_for_settle');
    console.log(`server: ${server}`);
    console.log(`tools used where present: ${listed.join(', ') || '(none of the new ones)'}`);
    for (const task of results) {
      const status = task.name === 'session' ? '' : task.ok ? 'ok' : 'FAILED';
      console.log(`${task.name}: ${task.calls.length} MCP calls` +
        (task.waiting ? ` (${task.waiting} of them waiting for the application)` : '') +
        (task.shell.length
          ? ` + ${task.shell.length} outside MCP (${task.shell.join('; ')})` : '') +
        (status ? ` ${status}` : '') +
        (task.seconds !== undefined ? ` in ${task.seconds.toFixed(1)} s` : '') +
        `, ${task.chars} characters of results read`);
      console.log(`  calls: ${summarise(task)}`);
      for (const why of task.fallbacks) console.log(`  fallback: ${why}`);
      for (const note of task.notes) console.log(`  note: ${note}`);
      if (task.verified?.length) console.log(`  the model could see: ${task.verified.join('; ')}`);
      if (task.error) console.log(`  error: ${task.error}`);
    }
    for (const why of skipped) console.log(`skipped ${why}`);
    if (jsonFile) {
      writeFileSync(jsonFile, JSON.stringify({
        server, tools: [...tools.keys()], settles: agent.has('observe', 'wait_for_settle'), skipped,
        tasks: results.map((t) => ({
          name: t.name, ok: t.ok, calls: t.calls.length, waiting: t.waiting,
          outside: t.shell.length, textRead: t.chars,
          sequence: summarise(t), shell: t.shell, fallbacks: t.fallbacks, notes: t.notes,
          verified: t.verified, seconds: t.seconds, error: t.error,
        })),
      }, null, 2));
    }
    return results.every((t) => t.name === 'session' || t.ok) ? 0 : 1;
  } finally {
    clearTimeout(end);
    if (client) await client.close().catch(() => {});
    context.page?.close();
    await desktop.close();
  }
}

main().then((status) => process.exit(status), (error) => {
  console.error(error);
  process.exit(1);
});
