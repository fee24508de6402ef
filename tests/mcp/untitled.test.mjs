// An untitled window or element is proved too: what has a title now, or another window in
// front, is refused instead of being acted on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connect, here, textOf } from './harness.mjs';
import { join } from 'node:path';

const desktop = join(here, 'untitled.json');

async function observed(session) {
  const observation = await session.client.callTool({ name: 'observe', arguments: {} });
  assert.match(textOf(observation), /\[1\] AXWindow @100,100/);
  return observation;
}

// Lets the simulated clock run to ms by a wait that never holds.
async function passTime(session, ms) {
  const wait = await session.client.callTool({ name: 'wait_until', arguments: { windowTitle: 'Never', timeoutMs: ms } });
  assert.match(textOf(wait), /timed out/);
}

test('an untitled element that has a title now is not clicked', async () => {
  const session = await connect(desktop);
  try {
    await observed(session);
    await passTime(session, 400);  // the icon is titled "Delete account" at 200 ms
    const click = await session.client.callTool({ name: 'click', arguments: { mark: 3 } });
    assert.equal(click.isError, true);
    assert.equal(textOf(click), 'action rejected: target title changed');
    assert.deepEqual(session.events().filter((e) => e.perform), []);
  } finally {
    await session.close();
  }
});

test('the OK of an untitled window is not pressed once the window has a title', async () => {
  const session = await connect(desktop);
  try {
    await observed(session);
    await passTime(session, 1200);  // the dialog is titled "Confirm transfer of $10,000" at 1 s
    const click = await session.client.callTool({ name: 'click', arguments: { mark: 2 } });
    assert.equal(click.isError, true);
    assert.equal(textOf(click), 'action rejected: focused window changed');
    assert.deepEqual(session.events().filter((e) => e.perform), []);
  } finally {
    await session.close();
  }
});

test('nor in another window that came to the front', async () => {
  const session = await connect(desktop);
  try {
    await observed(session);
    await passTime(session, 2200);  // "Confirm transfer of $10,000" (another window) in front at 2 s
    const click = await session.client.callTool({ name: 'click', arguments: { mark: 2 } });
    // The server's own check of the mark's element may be the first to see it.
    assert.equal(click.isError, true);
    assert.match(textOf(click), /focused window changed|no longer names the element/);
    assert.deepEqual(session.events().filter((e) => e.perform), []);

    // Observed afresh, the OK of the window now in front is pressed.
    const fresh = await session.client.callTool({ name: 'observe', arguments: {} });
    const mark = Number(textOf(fresh).match(/\[(\d+)\] AXButton "OK"/)[1]);
    assert.equal((await session.client.callTool({ name: 'click', arguments: { mark } })).isError, false);
    assert.deepEqual(session.events().filter((e) => e.perform).map((e) => e.element), ['transfer']);
  } finally {
    await session.close();
  }
});
