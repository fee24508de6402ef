// What a hostile or impatient client can do: a wait that the server keeps listening through,
// echoes that stay short, and --events files that cannot take the log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connect, rawExchange, server, here, textOf } from './harness.mjs';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, copyFileSync, linkSync, accessSync, constants } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const request = (id, method, params) => JSON.stringify({ jsonrpc: '2.0', id, method, params });
const call = (id, name, args) => request(id, 'tools/call', { name, arguments: args });
const opening = [
  request(1, 'initialize', { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'raw', version: '0' } }),
  JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' }),
  call(2, 'observe', {}),
];
const never = { windowTitle: 'Never', timeoutMs: 60000 };

// The lines reach the server in one write, so they are there while the wait runs.
test('while a wait runs, pings are answered and a cancellation ends it at once', async () => {
  const { code, lines } = await rawExchange([
    ...opening,
    call(3, 'wait_until', never),
    request(4, 'ping'),
    JSON.stringify({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 3, reason: 'user' } }),
    request(5, 'ping'),
  ]);
  assert.equal(code, 0);
  const answers = lines.map((l) => JSON.parse(l));
  assert.deepEqual(answers.map((a) => a.id), [1, 2, 4, 3, 5]);
  const wait = answers[3].result;
  assert.equal(wait.isError, false);
  assert.equal(wait.structuredContent.state, 'rejected');
  // Ended before its first pause, not after the minute it asked for.
  assert.equal(textOf(wait), 'Wait-until cancelled after 0 ms without the condition matching.');
});

test('tools calls sent during a wait run after it, in order; a cancelled one is dropped', async () => {
  const { lines } = await rawExchange([
    ...opening,
    call(3, 'wait_until', { windowTitle: 'Never', timeoutMs: 400 }),
    call(4, 'readiness', {}),
    call(5, 'wait_until', never),
    call(6, 'readiness', {}),
    JSON.stringify({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 5 } }),
    request('list', 'tools/list'),
  ]);
  const answers = lines.map((l) => JSON.parse(l));
  assert.deepEqual(answers.map((a) => a.id), [1, 2, 'list', 3, 4, 6]);
  assert.match(textOf(answers[3].result), /timed out after 400 ms/);
});

test('a wait longer than a minute is refused as an argument, and the schema says so', async () => {
  const session = await connect();
  try {
    const { tools } = await session.client.listTools();
    const timeout = tools.find((t) => t.name === 'wait_until').inputSchema.properties.timeoutMs;
    assert.equal(timeout.maximum, 60000);
    await session.client.callTool({ name: 'observe', arguments: {} });
    const refused = await session.client.callTool({ name: 'wait_until', arguments: { timeoutMs: 60001 } });
    assert.equal(refused.isError, true);
    assert.equal(textOf(refused), '"timeoutMs" of wait_until must be at most 60000.');
    const met = await session.client.callTool({ name: 'wait_until', arguments: { timeoutMs: 60000 } });
    assert.equal(met.structuredContent.state, 'applied');
  } finally {
    await session.close();
  }
});

test('names echoed in errors are cut short, however long they are sent', async () => {
  const huge = 'n'.repeat(2 * 1024 * 1024);
  const { code, lines } = await rawExchange([
    ...opening,
    request(3, huge),
    call(4, huge, {}),
    call(5, 'observe', { [huge]: 1 }),
    call(6, 'click', { elementId: huge }),
  ]);
  assert.equal(code, 0);
  assert.deepEqual(lines.map((l) => JSON.parse(l).id), [1, 2, 3, 4, 5, 6]);
  for (const line of lines.slice(2)) {
    assert.ok(line.length < 1000, line.slice(0, 200));
    assert.match(line, /nnn…/);
  }
});

// A copy of the test desktop in a directory of its own, for runs that point --events at it.
function desktopCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'quelt-mcp-events-'));
  const desktop = join(dir, 'desktop.json');
  copyFileSync(join(here, 'desktop.json'), desktop);
  return { dir, desktop };
}

const pingLine = request(1, 'ping') + '\n';

test('--events: the desktop file itself is refused and kept; a FIFO nobody reads is refused at once', () => {
  const { dir, desktop } = desktopCopy();
  const before = readFileSync(desktop, 'utf8');
  const link = join(dir, 'link.jsonl');
  linkSync(desktop, link);
  for (const events of [desktop, link]) {
    const run = spawnSync(server, ['--simulate', desktop, '--events', events], { encoding: 'utf8', input: pingLine });
    assert.equal(run.status, 2, events);
    assert.equal(run.stdout, '');
    assert.equal(run.stderr, `${events}: is the desktop file itself\n`);
    assert.equal(readFileSync(desktop, 'utf8'), before);
  }
  const fifo = join(dir, 'events.fifo');
  assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
  const run = spawnSync(server, ['--simulate', desktop, '--events', fifo],
    { encoding: 'utf8', input: pingLine, timeout: 30000 });
  assert.equal(run.status, 2);  // not killed by the timeout
  assert.equal(run.stderr, `${fifo}: is a FIFO that nobody reads\n`);
});

test('--events: a write that fails is reported once and the server exits 1 after answering all', (t) => {
  try {
    accessSync('/dev/full', constants.W_OK);
  } catch {
    t.skip('no /dev/full here');
    return;
  }
  const { desktop } = desktopCopy();
  const input = [...opening, call(3, 'click', { mark: 2 }), call(4, 'click', { mark: 2 }), request(5, 'ping')].join('\n') + '\n';
  const run = spawnSync(server, ['--simulate', desktop, '--events', '/dev/full'], { encoding: 'utf8', input });
  assert.equal(run.status, 1);
  assert.deepEqual(run.stdout.split('\n').filter(Boolean).map((l) => JSON.parse(l).id), [1, 2, 3, 4, 5]);
  assert.match(run.stderr, /^\/dev\/full: writing the event log failed: [^\n]+\n$/);
});
