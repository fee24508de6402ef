// States in the outline and the record, waiting for the screen to settle, and type_keys, seen
// through the MCP SDK client over a simulated desktop written by each test.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect, textOf } from './harness.mjs';

// window "Settings" of app 600:
//   [2] check box "Sync" (off; pressing it turns it on)   [3] radio "Daily" (on)
//   [4] row "Inbox" (selected, disclosed)                  [5] button "Apply": status after 50,
//   [6] button "Spin": the status changes every 100 ms for 3 s     150 and 250 ms
//   [7] status text                                        [8] secure field "Password"
function settingsDesktop({ timeline = [] } = {}) {
  const statusChanges = (values, firstMs, stepMs) => values.map((value, i) => ({
    set: { element: 'status', attribute: 'AXValue', value }, afterMs: firstMs + i * stepMs,
  }));
  const spin = Array.from({ length: 30 }, (_, i) => `turn ${i + 1}`);
  return {
    clock: { start: '2026-03-01T12:00:00Z' },
    applications: [{
      pid: 600, name: 'Settings', element: {
        attributes: { AXFocusedWindow: { ref: 'window' } },
        children: [{
          label: 'window', role: 'AXWindow', title: 'Settings', frame: [0, 0, 500, 300],
          children: [
            { label: 'sync', role: 'AXCheckBox', title: 'Sync', value: 0, frame: [10, 10, 80, 20],
              actions: ['AXPress'],
              on: { AXPress: [{ set: { element: 'sync', attribute: 'AXValue', value: 1 } }] } },
            { role: 'AXRadioButton', title: 'Daily', value: 1, frame: [100, 10, 80, 20] },
            { role: 'AXRow', title: 'Inbox', frame: [10, 40, 200, 20],
              attributes: { AXSelected: true, AXDisclosing: true } },
            { role: 'AXButton', title: 'Apply', frame: [10, 70, 80, 20], actions: ['AXPress'],
              on: { AXPress: statusChanges(['Saving.', 'Saving..', 'Saved'], 50, 100) } },
            { role: 'AXButton', title: 'Spin', frame: [100, 70, 80, 20], actions: ['AXPress'],
              on: { AXPress: statusChanges(spin, 50, 100) } },
            { label: 'status', role: 'AXStaticText', value: 'Idle', frame: [10, 100, 200, 20] },
            { role: 'AXTextField', subrole: 'AXSecureTextField', title: 'Password',
              frame: [10, 130, 200, 20] },
          ],
        }],
      },
    }],
    timeline,
  };
}

let session;
afterEach(() => session?.close());

async function start(desktop) {
  const path = join(mkdtempSync(join(tmpdir(), 'quelt-mcp-states-')), 'desktop.json');
  writeFileSync(path, JSON.stringify(desktop));
  session = await connect(path);
}
const call = (name, args = {}) => session.client.callTool({ name, arguments: args });
const nodeTitled = (record, title) =>
  record.accessibilityTree.children.find((n) => n.title === title);
const statusOf = (record) => record.accessibilityTree.children.find((n) => n.role === 'AXStaticText').value;
const keyEvents = () => session.events().filter((e) => e.event === 'keyDown' || e.event === 'keyUp');

test('states show in the outline and in structuredContent, and follow a click', async () => {
  await start(settingsDesktop());
  const observed = await call('observe');
  const lines = textOf(observed).split('\n');
  assert.equal(lines[2], '  [2] AXCheckBox "Sync" unchecked @10,10 80x20');
  assert.equal(lines[3], '  [3] AXRadioButton "Daily" checked @100,10 80x20');
  assert.equal(lines[4], '  [4] AXRow "Inbox" selected expanded @10,40 200x20');
  const record = observed.structuredContent;
  assert.deepEqual(nodeTitled(record, 'Sync').states, { checked: false });
  assert.deepEqual(nodeTitled(record, 'Inbox').states, { expanded: true, selected: true });
  assert.equal(nodeTitled(record, 'Apply').states, undefined);

  const clicked = await call('click', { mark: 2, observeAfter: true });
  assert.equal(clicked.isError, false);
  assert.match(textOf(clicked), /\[2\] AXCheckBox "Sync" checked/);
  assert.deepEqual(nodeTitled(clicked.structuredContent.observation, 'Sync').states, { checked: true });
});

test('observeAfter waits until two looks 100 ms apart agree, and says so', async () => {
  await start(settingsDesktop());
  const before = await call('observe');
  assert.equal(before.structuredContent.settle, undefined);
  const apply = nodeTitled(before.structuredContent, 'Apply').mark;
  const result = await call('click', { mark: apply, observeAfter: true });
  assert.equal(result.isError, false);
  const after = result.structuredContent.observation;
  // Looks at 0, 100, 200, 300 and 400 ms: the last change came at 250.
  assert.deepEqual(after.settle, { settled: true, waitedMs: 400 });
  assert.equal(statusOf(after), 'Saved');
  assert.match(textOf(result), /The screen settled: two looks 100 ms apart were the same, after 400 ms\./);
});

test('a screen that keeps changing is reported as not settled after 2 s', async () => {
  await start(settingsDesktop());
  const before = await call('observe');
  const spin = nodeTitled(before.structuredContent, 'Spin').mark;
  const result = await call('click', { mark: spin, observeAfter: true });
  const after = result.structuredContent.observation;
  assert.deepEqual(after.settle, { settled: false, waitedMs: 2000 });
  assert.equal(statusOf(after), 'turn 20');
  assert.match(textOf(result), /The screen was still changing after 2000 ms; this is how it looked last\./);
});

test('observe with wait_for_settle waits for a scripted change, within settleTimeoutMs', async () => {
  const timeline = [50, 150, 250].map((atMs, i) => ({
    atMs, changes: [{ set: { element: 'status', attribute: 'AXValue', value: `step ${i + 1}` } }],
  }));
  await start(settingsDesktop({ timeline }));
  const settled = await call('observe', { wait_for_settle: true });
  assert.deepEqual(settled.structuredContent.settle, { settled: true, waitedMs: 400 });
  assert.equal(statusOf(settled.structuredContent), 'step 3');

  await session.close();
  await start(settingsDesktop({ timeline }));
  const plain = await call('observe');
  assert.equal(statusOf(plain.structuredContent), 'Idle');
  const short = await call('observe', { wait_for_settle: true, settleTimeoutMs: 150 });
  assert.deepEqual(short.structuredContent.settle, { settled: false, waitedMs: 100 });
  assert.equal(statusOf(short.structuredContent), 'step 1');
});

test('type_keys clicks the field, types every character as keys, and never shows the text', async () => {
  await start(settingsDesktop());
  const observed = await call('observe');
  const password = nodeTitled(observed.structuredContent, 'Password').mark;
  const secret = 'Pw-9!x';
  const result = await call('type_keys', { mark: password, text: secret, observeAfter: true });
  assert.equal(result.isError, false, textOf(result));
  assert.equal(result.structuredContent.state, 'applied');
  assert.equal(JSON.stringify(result).includes(secret), false);
  const log = session.events();
  assert.deepEqual(log.filter((e) => e.event?.startsWith('leftMouse')).map((e) => [e.event, e.x, e.y]),
    [['leftMouseDown', 110, 140], ['leftMouseUp', 110, 140]]);
  // P, w, -, 9, !, x: Shift only for "P" and "!"; key codes and flags only in the log.
  assert.deepEqual(keyEvents().filter((e) => e.event === 'keyDown').map((e) => [e.keyCode, e.flags]),
    [[35, 0x20000], [13, 0], [27, 0], [25, 0], [18, 0x20000], [7, 0]]);
  assert.equal(JSON.stringify(log).includes(secret), false);

  // Without a mark the keys go to what has the focus; nothing is clicked.
  await call('type_keys', { text: 'ok' });
  assert.equal(keyEvents().length, 12 + 4);
  assert.equal(session.events().filter((e) => e.event === 'leftMouseDown').length, 1);
});

test('a character off the keyboard layout types nothing and is named by its code point', async () => {
  await start(settingsDesktop());
  const observed = await call('observe');
  const password = nodeTitled(observed.structuredContent, 'Password').mark;
  const result = await call('type_keys', { mark: password, text: 'pässwort' });
  assert.equal(result.isError, true);
  assert.equal(textOf(result),
    'invalid request: character is not on the keyboard layout U+00E4 (character 2 of the text)');
  assert.equal(textOf(result).includes('pässwort'), false);
  assert.deepEqual(session.events().filter((e) => e.event), []);
  const bad = await call('type_keys', { mark: password, text: 7 });
  assert.equal(bad.isError, true);
  assert.match(textOf(bad), /"text" of type_keys must be a string/);
});
