// Observing and acting by mark over the simulated desktop, checked in its event log.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { connect, textOf } from './harness.mjs';

let session;
beforeEach(async () => (session = await connect()));
afterEach(() => session.close());

const call = (name, args = {}) => session.client.callTool({ name, arguments: args });
const markOf = (observation, title) =>
  observation.structuredContent.accessibilityTree.children.find((n) => n.title === title).mark;

test('observe gives an outline by mark and the record with marks in tree order', async () => {
  const result = await call('observe');
  assert.equal(result.isError, false);
  assert.deepEqual(textOf(result).split('\n'), [
    'Forms, window "Sign in" (process 500): 6 elements',
    '[1] AXWindow "Sign in" @100,80 400x240',
    '  [2] AXButton "Submit" @120,100 100x30',
    '  [3] AXTextField "Name" value="" @240,100 200x30',
    '  [4] AXButton "Later" @120,150 100x30',
    '  [5] AXTextField "Password" secure @240,150 200x30',
    '  [6] AXStaticText value="cut off by the display edge" @560,360 200x80',
    '',
  ]);
  const record = result.structuredContent;
  assert.equal(record.foregroundProcessId, 500);
  assert.equal(record.accessibilityTree.mark, 1);
  assert.deepEqual(record.accessibilityTree.children.map((n) => [n.mark, n.id]), [
    [2, 'ax:500:focused-window/0'], [3, 'ax:500:focused-window/1'], [4, 'ax:500:focused-window/2'],
    [5, 'ax:500:focused-window/3'], [6, 'ax:500:focused-window/4']]);
  assert.equal(record.screenCapture, undefined);
  assert.equal(result.content.some((c) => c.type === 'image'), false);
});

test('an action before any observation tells the agent to observe', async () => {
  const result = await call('click', { mark: 2 });
  assert.equal(result.isError, true);
  assert.match(textOf(result), /call observe first/);
  assert.deepEqual(session.events().filter((e) => e.perform), []);
});

test('click by mark presses the button; by element id too', async () => {
  const observation = await call('observe');
  const result = await call('click', { mark: markOf(observation, 'Submit') });
  assert.equal(result.isError, false);
  assert.equal(result.structuredContent.state, 'applied');
  assert.equal(result.structuredContent.observationId, observation.structuredContent.observationId);
  assert.match(textOf(result), /Action dispatched/);
  await call('click', { elementId: 'ax:500:focused-window/0' });
  assert.deepEqual(session.events().filter((e) => e.perform).map((e) => [e.perform, e.element, e.result]),
    [['AXPress', 'submit', 0], ['AXPress', 'submit', 0]]);
});

test('an unknown mark or id is refused with a hint to observe again', async () => {
  await call('observe');
  for (const args of [{ mark: 99 }, { elementId: 'ax:500:focused-window/9' }, {}]) {
    const result = await call('click', args);
    assert.equal(result.isError, true);
    assert.match(textOf(result), /observe/);
  }
});

test('type_text sets the field; with observeAfter the new value comes back in the outline', async () => {
  const observation = await call('observe');
  const result = await call('type_text', { mark: markOf(observation, 'Name'), text: 'Ada', observeAfter: true });
  assert.equal(result.isError, false);
  assert.deepEqual(session.events().filter((e) => e.set).map((e) => [e.set, e.element, e.value]),
    [['AXValue', 'name', 'Ada']]);
  assert.match(textOf(result), /\[3\] AXTextField "Name" value="Ada"/);
  assert.equal(result.structuredContent.observation.accessibilityTree.children[1].value, 'Ada');
  assert.notEqual(result.structuredContent.observation.observationId,
    observation.structuredContent.observationId);
});

test('a secure field is refused and left untouched', async () => {
  const observation = await call('observe');
  const result = await call('type_text', { mark: markOf(observation, 'Password'), text: 'guess' });
  assert.equal(result.isError, true);
  assert.equal(textOf(result), 'action rejected: text target is missing or sensitive');
  assert.deepEqual(session.events().filter((e) => e.set), []);
});

test('a timed-out wait is no error; a target changed meanwhile is refused', async () => {
  const observation = await call('observe');
  const later = markOf(observation, 'Later');
  const wait = await call('wait_until', { elementTitle: 'Welcome', timeoutMs: 1500 });
  assert.equal(wait.isError, false);
  assert.equal(wait.structuredContent.state, 'rejected');
  assert.match(textOf(wait), /timed out after 1500 ms/);

  // The button was retitled at 1 s: the mark still names the element as it was observed.
  const stale = await call('click', { mark: later });
  assert.equal(stale.isError, true);
  assert.equal(textOf(stale), 'action rejected: target title changed');
  assert.deepEqual(session.events().filter((e) => e.perform), []);

  const fresh = await call('observe');
  assert.match(textOf(fresh), /\[4\] AXButton "Not now"/);
  assert.equal((await call('click', { mark: 4 })).isError, false);
});

test('a met wait is applied', async () => {
  await call('observe');
  const wait = await call('wait_until', { windowTitle: 'Sign in', elementRole: 'AXButton' });
  assert.equal(wait.isError, false);
  assert.equal(wait.structuredContent.state, 'applied');
});

test('key_press and the helper\'s own refusals', async () => {
  await call('observe');
  assert.equal((await call('key_press', { keys: ['CMD', 'a'] })).isError, false);
  const keys = session.events().filter((e) => e.event === 'keyDown');
  assert.equal(keys.length, 1);
  const bad = await call('key_press', { keys: ['CMD+A'] });
  assert.equal(bad.isError, true);
  assert.match(textOf(bad), /^invalid request: /);
});

test('vision_click takes image pixels by default and display points on request', async () => {
  await call('observe');
  const noImage = await call('vision_click', { x: 10, y: 10, reason: 'an unlabelled icon' });
  assert.equal(noImage.isError, true);
  assert.match(textOf(noImage), /no screenshot/);

  const observation = await call('observe', { includeScreenCapture: true, imageMaxSize: 320 });
  assert.deepEqual(
    [observation.structuredContent.screenCapture.width, observation.structuredContent.screenCapture.height,
      observation.structuredContent.screenCapture.scale], [320, 200, 2]);
  await call('vision_click', { x: 100, y: 60, reason: 'an unlabelled icon' });
  await call('vision_click', { x: 30, y: 40, reason: 'an unlabelled icon', space: 'display' });
  const downs = session.events().filter((e) => e.event === 'leftMouseDown').map((e) => [e.x, e.y]);
  assert.deepEqual(downs, [[200, 120], [30, 40]]);
});
