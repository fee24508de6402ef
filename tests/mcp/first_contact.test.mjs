// What an agent (or its developer) reads before anything works: readiness without permissions
// and the errors of a line that is not JSON.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect, here, rawExchange, textOf } from './harness.mjs';

// The tests' desktop with the given permissions.
function desktopWith(permissions) {
  const desktop = JSON.parse(readFileSync(join(here, 'desktop.json'), 'utf8'));
  desktop.permissions = permissions;
  const path = join(mkdtempSync(join(tmpdir(), 'quelt-mcp-permissions-')), 'desktop.json');
  writeFileSync(path, JSON.stringify(desktop));
  return path;
}

test('without permissions, readiness and the refused tools name request_permissions', async () => {
  for (const permissions of [
    { accessibility: false, screenRecording: false },
    { accessibility: true, screenRecording: false },
  ]) {
    const session = await connect(desktopWith(permissions));
    try {
      const readiness = await session.client.callTool({ name: 'readiness', arguments: {} });
      assert.equal(readiness.isError, false);
      assert.notEqual(readiness.structuredContent.state, 'ready');
      assert.match(textOf(readiness), /request_permissions tool/, JSON.stringify(permissions));
      assert.doesNotMatch(textOf(readiness), /request-permissions/);
      if (!permissions.accessibility) {
        const observe = await session.client.callTool({ name: 'observe', arguments: {} });
        assert.equal(observe.isError, true);
        assert.match(textOf(observe), /^permission required: accessibility .*request_permissions/);
      }
    } finally {
      await session.close();
    }
  }
});

test('a line that is not JSON is answered in the server\'s words, not the parser\'s', async () => {
  const { lines } = await rawExchange([
    '{"jsonrpc":"2.0","id":1,"method":"ping"',
    '{"jsonrpc":"2.0","id":2,"method":ping}',
    '\xff\xfe not json',
  ]);
  const messages = lines.map((l) => JSON.parse(l)).map((r) => [r.error.code, r.error.message]);
  assert.deepEqual(messages, [
    [-32700, 'not JSON: the line ends before the value is complete (one JSON-RPC message per line)'],
    [-32700, 'not JSON: unexpected text at byte 34, near: "id":2,"method":ping}'],
    [-32700, 'not JSON: unexpected text at byte 1, near: \xff\xfe not json'],
  ]);
});
