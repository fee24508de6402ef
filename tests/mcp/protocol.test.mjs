// The stdio transport with raw lines: version negotiation, notifications and hostile input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rawExchange, server } from './harness.mjs';
import { spawnSync } from 'node:child_process';

const initialize = (id, protocolVersion) => JSON.stringify({
  jsonrpc: '2.0', id, method: 'initialize',
  params: { protocolVersion, capabilities: {}, clientInfo: { name: 'raw', version: '0' } },
});

test('initialize answers a known revision as asked and anything else with the newest', async () => {
  const { lines } = await rawExchange([
    initialize(1, '2024-11-05'), initialize(2, '2025-03-26'), initialize(3, '2025-06-18'),
    initialize(4, '2025-11-25'), initialize(5, '1999-01-01'), initialize(6, 7),
  ]);
  const versions = lines.map((l) => JSON.parse(l)).map((r) => [r.id, r.result.protocolVersion]);
  assert.deepEqual(versions, [[1, '2024-11-05'], [2, '2025-03-26'], [3, '2025-06-18'],
    [4, '2025-11-25'], [5, '2025-11-25'], [6, '2025-11-25']]);
  const first = JSON.parse(lines[0]).result;
  assert.equal(first.serverInfo.name, 'quelt-desktop-mcp');
  assert.deepEqual(first.capabilities, { tools: { listChanged: false } });
});

test('notifications get no answer; hostile lines get errors and the server carries on', async () => {
  const { code, lines } = await rawExchange([
    JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' }),
    JSON.stringify({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 1 } }),
    '{"jsonrpc":"2.0","id":1,"method":"ping"',
    '\xff\xfe not json',
    '[' + '['.repeat(100000),
    // Values nested far deeper than any recursive copy could follow.
    JSON.stringify({ jsonrpc: '2.0', id: 'deep', method: 'ping', params: { x: 'DEEP' } })
      .replace('"DEEP"', '['.repeat(200000) + ']'.repeat(200000)),
    JSON.stringify({ jsonrpc: '2.0', id: 'deeper', method: 'initialize', params: { protocolVersion: 'DEEP' } })
      .replace('"DEEP"', '['.repeat(200000) + ']'.repeat(200000)),
    '"just a string"',
    JSON.stringify([{ jsonrpc: '2.0', id: 2, method: 'ping' }]),
    JSON.stringify({ id: 3, method: 'ping' }),
    JSON.stringify({ jsonrpc: '2.0', id: { nested: true }, method: 'ping' }),
    JSON.stringify({ jsonrpc: '2.0', id: 4, method: 42 }),
    JSON.stringify({ jsonrpc: '2.0', id: 5, method: 'resources/list' }),
    JSON.stringify({ jsonrpc: '2.0', id: 6, method: 'tools/call', params: { name: 'nope' } }),
    JSON.stringify({ jsonrpc: '2.0', id: 7, method: 'tools/call', params: { name: 'observe', arguments: [1] } }),
    JSON.stringify({ jsonrpc: '2.0', id: 8, method: 'tools/call', params: 'observe' }),
    JSON.stringify({ jsonrpc: '2.0', id: 9, result: {} }),
    '',
    JSON.stringify({ jsonrpc: '2.0', id: 'last', method: 'ping' }),
  ]);
  assert.equal(code, 0);
  const answers = lines.map((l) => JSON.parse(l)).map((r) => [r.id, r.error?.code ?? 'ok']);
  assert.deepEqual(answers, [
    [null, -32700], [null, -32700], [null, -32700], ['deep', 'ok'], ['deeper', 'ok'], [null, -32600], [null, -32600], [3, -32600],
    [null, -32600], [4, -32600], [5, -32601], [6, -32602], [7, -32602], [8, -32602], ['last', 'ok'],
  ]);
  for (const line of lines) assert.equal(JSON.parse(line).jsonrpc, '2.0');
});

test('the command line: --version, -h, --help, and a refusal names the argument and why', () => {
  const version = spawnSync(server, ['--version'], { encoding: 'utf8' });
  assert.equal(version.status, 0);
  assert.match(version.stdout, /^quelt-desktop-mcp \d+\.\d+\.\d+\n$/);
  for (const flag of ['--help', '-h']) {
    const help = spawnSync(server, [flag], { encoding: 'utf8' });
    assert.equal(help.status, 0, flag);
    assert.match(help.stdout, /^usage: quelt-desktop-mcp/, flag);
    assert.match(help.stdout, /--simulate DESKTOP\.json/, flag);
    assert.equal(help.stderr, '', flag);
  }
  for (const [args, problem] of [
    [['--bogus'], 'unknown option --bogus'],
    [['--events', 'x.jsonl'], '--events needs --simulate: only a simulated desktop keeps an event log'],
    [['--simulate'], '--simulate needs the desktop file to simulate'],
    [['--simulate', '--events', 'x.jsonl'], '--simulate needs the desktop file to simulate'],
    [['--simulate', 'd.json', '--events'], '--events needs the file to write the event log to'],
    [['--simulate', 'a.json', '--simulate', 'b.json'], '--simulate is given twice'],
    [['extra'], 'unexpected argument extra (a desktop file follows --simulate)'],
    [['--version', '--help'], '--version stands alone, without other arguments'],
  ]) {
    const run = spawnSync(server, args, { encoding: 'utf8', input: '' });
    assert.equal(run.status, 2, args.join(' '));
    const [first, second, ...rest] = run.stderr.split('\n');
    assert.equal(first, `quelt-desktop-mcp: ${problem}`, args.join(' '));
    assert.match(second, /^usage: quelt-desktop-mcp/, args.join(' '));
    assert.deepEqual(rest, [''], args.join(' '));
    assert.equal(run.stdout, '');
  }
  const missing = spawnSync(server, ['--simulate', '/nonexistent/desktop.json'], { encoding: 'utf8', input: '' });
  assert.equal(missing.status, 2);
  assert.match(missing.stderr, /cannot be read/);
});
