// Applications and windows through the MCP SDK client: listing, launching, activating, and an
// agent's whole session (launch, observe, act by mark, verify), checked in the event log.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect, here, textOf } from './harness.mjs';

let session;
beforeEach(async () => (session = await connect(join(here, 'apps-desktop.json'))));
afterEach(() => session.close());

const call = (name, args = {}) => session.client.callTool({ name, arguments: args });
// The node with that role and title anywhere in an observation's tree.
const nodeOf = (observation, role, title) => {
  const visit = (node) => {
    if (node.role === role && node.title === title) return node;
    for (const child of node.children ?? []) {
      const found = visit(child);
      if (found) return found;
    }
    return undefined;
  };
  return visit(observation.structuredContent.accessibilityTree);
};

test('list_applications names the running applications and the frontmost one', async () => {
  const result = await call('list_applications');
  assert.equal(result.isError, false);
  assert.deepEqual(textOf(result).split('\n'), [
    '2 running applications',
    'processId 731: Notes (com.example.notes) frontmost',
    'processId 812: Mail (com.example.mail)',
    '',
  ]);
  assert.deepEqual(result.structuredContent.applications.map((a) => [a.processId, a.frontmost]),
    [[731, true], [812, false]]);
});

test('list_windows shows titles, bounds, minimized and focused windows', async () => {
  const result = await call('list_windows', { application: 'Notes' });
  assert.deepEqual(textOf(result).split('\n'), [
    'Notes (process 731): 2 windows',
    'windowIndex 0: "Shopping list" @40,30 560x340 focused',
    'windowIndex 1: "Archive" @80,60 400x300 minimized',
    '',
  ]);
  assert.equal(result.structuredContent.windows[1].minimized, true);
});

test('an agent session: launch, observe, act by mark, verify', async () => {
  const launched = await call('launch', { application: 'Calculator' });
  assert.equal(launched.isError, false);
  assert.equal(textOf(launched), 'Calculator is running and in front.');
  assert.deepEqual(launched.structuredContent.foreground,
    { processId: 900, application: 'Calculator', bundleIdentifier: 'com.example.calculator',
      windowTitle: 'Calculator' });

  const before = await call('observe');
  assert.match(textOf(before), /^Calculator, window "Calculator" \(process 900\)/);
  assert.equal(nodeOf(before, 'AXStaticText', undefined).value, '0');
  const seven = nodeOf(before, 'AXButton', '7');
  const clicked = await call('click', { mark: seven.mark });
  assert.equal(clicked.isError, false);

  const after = await call('observe');
  assert.equal(nodeOf(after, 'AXButton', '7').mark, seven.mark);
  assert.equal(nodeOf(after, 'AXStaticText', undefined).value, '7');
  assert.deepEqual(session.events().filter((e) => e.launchApplication || e.perform)
    .map((e) => e.launchApplication ?? `${e.perform} ${e.element}`),
  ['Calculator', 'AXPress seven']);
});

test('activate brings a window forward, restoring it, and says what is in front', async () => {
  const result = await call('activate', { processId: 731, windowTitle: 'Archive' });
  assert.equal(result.isError, false);
  assert.equal(textOf(result), 'Notes is in front with "Archive" focused.');
  assert.equal(result.structuredContent.activated, true);
  assert.deepEqual(session.events().filter((e) => e.set || e.perform || e.activate)
    .map((e) => e.set ? `set ${e.set} ${e.element} ${e.value}` : e.perform ? `${e.perform} ${e.element}`
      : `activate ${e.activate}`),
  ['set AXMinimized archive false', 'AXRaise archive', 'activate 731']);
  const observed = await call('observe');
  assert.equal(observed.structuredContent.windowTitle, 'Archive');
});

test('observe with no focused window lists the windows and how to activate one', async () => {
  const activated = await call('activate', { application: 'com.example.mail' });
  assert.equal(textOf(activated), 'Mail is in front with no focused window.');
  const observed = await call('observe');
  assert.equal(observed.isError, false);
  const text = textOf(observed);
  assert.match(text, /No window of Mail is focused\. Its windows:\n {2}windowIndex 0: "Inbox" @200,100 600x400\n/);
  assert.match(text, /Bring one to the front with activate \{"processId": 812, "windowIndex": 0\}/);

  const chosen = await call('activate', { processId: 812, windowIndex: 0 });
  assert.equal(textOf(chosen), 'Mail is in front with "Inbox" focused.');
  const again = await call('observe');
  assert.equal(again.structuredContent.windowTitle, 'Inbox');
  assert.doesNotMatch(textOf(again), /No window of/);
});

test('a mark observed before an activation is refused after it', async () => {
  const observed = await call('observe');
  await call('activate', { processId: 812, windowIndex: 0 });
  const result = await call('click', { mark: nodeOf(observed, 'AXButton', 'Save').mark });
  assert.equal(result.isError, true);
  assert.deepEqual(session.events().filter((e) => e.perform && e.perform !== 'AXRaise'), []);
});

test('what names no application or window comes back as a tool error', async () => {
  const cases = [
    ['activate', {}, 'invalid request: processId or application'],
    ['activate', { processId: 4242 }, 'action rejected: application is not running'],
    ['activate', { processId: 731, windowIndex: 9 }, 'action rejected: window not found'],
    ['launch', { application: 'Nowhere' }, 'action rejected: application not found'],
    ['list_windows', { application: 'Calculator' }, 'action rejected: application is not running'],
  ];
  for (const [name, args, text] of cases) {
    const result = await call(name, args);
    assert.equal(result.isError, true, name);
    assert.equal(textOf(result), text, `${name} ${JSON.stringify(args)}`);
  }
  const bad = await call('list_windows', { processId: 'Notes' });
  assert.equal(bad.isError, true);
  assert.match(textOf(bad), /processId/);
  const missing = await call('launch', {});
  assert.equal(missing.isError, true);
  assert.match(textOf(missing), /application/);
});

test('observe with no application in front names the running ones and how to activate one', async () => {
  const desktop = JSON.parse(readFileSync(join(here, 'apps-desktop.json'), 'utf8'));
  desktop.frontmost = { workspace: null };
  const path = join(mkdtempSync(join(tmpdir(), 'quelt-apps-')), 'desktop.json');
  writeFileSync(path, JSON.stringify(desktop));
  const nobody = await connect(path);
  try {
    const result = await nobody.client.callTool({ name: 'observe', arguments: {} });
    assert.equal(result.isError, true);
    assert.deepEqual(textOf(result).split('\n'), [
      'unavailable: frontmost application',
      'Running applications:',
      '  processId 731: Notes (com.example.notes)',
      '  processId 812: Mail (com.example.mail)',
      'Bring one to the front with activate {"processId": 731} (list_windows shows its windows), ' +
        'or start another with launch.',
      '',
    ]);
  } finally {
    await nobody.close();
  }
});
