// A smaller outline: a subtree, a search, the elements that take an action, and a browser
// window's page without the browser's frame. The marks stay those of the whole observation.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { connect, decodePng, here, readLabels, textOf } from './harness.mjs';

let session;
beforeEach(async () => (session = await connect(join(here, 'browser-desktop.json'))));
afterEach(() => session.close());

const call = (name, args = {}) => session.client.callTool({ name, arguments: args });
const lines = (result) => textOf(result).split('\n').filter(Boolean);

test('a browser window\'s outline starts at the page and says what of the frame it left out', async () => {
  const result = await call('observe');
  assert.equal(result.isError, false);
  assert.deepEqual(lines(result), [
    'Browser, window "Example - Browser" (process 700): 25 elements, 9 shown',
    'The page [17] is shown without the browser\'s frame: 16 elements left out (rootMark 1 shows them).',
    '[17] AXWebArea "Example" @0,80 800x520',
    '  [18] AXHeading "Sign in" @40,100 300x40',
    '  [19] AXGroup @40,160 400x240',
    '    [20] AXStaticText value="Email" @40,160 100x20',
    '    [21] AXTextField "Email" value="" focused @40,184 300x28',
    '    [22] AXStaticText value="Password" @40,230 100x20',
    '    [23] AXTextField "Password" secure @40,254 300x28',
    '    [24] AXButton "Sign in" @40,310 100x30',
    '  [25] AXLink "Forgot password?" @160,316 140x20',
  ]);
  assert.deepEqual(result.structuredContent.outline,
    { shownElements: 9, pageMark: 17, leftOutFrameElements: 16 });
  // The record is the whole observation.
  assert.equal(result.structuredContent.accessibilityTree.children.length, 3);

  const whole = await call('observe', { rootMark: 1 });
  assert.equal(lines(whole).length, 26);
  assert.equal(lines(whole)[0], 'Browser, window "Example - Browser" (process 700): 25 elements');
  assert.equal(lines(whole)[8], '      [8] AXRadioButton "Example" @610,8 90x24');
  assert.equal(whole.structuredContent.outline, undefined);
});

test('query keeps the matching elements and their ancestors, letter case ignored', async () => {
  const result = await call('observe', { query: 'SIGN' });
  assert.deepEqual(lines(result).slice(2), [
    '[17] AXWebArea "Example" @0,80 800x520',
    '  [18] AXHeading "Sign in" @40,100 300x40',
    '  [19] AXGroup @40,160 400x240',
    '    [24] AXButton "Sign in" @40,310 100x30',
  ]);
  assert.match(lines(result)[0], /25 elements, 4 shown \(query "SIGN"\)$/);
  // Roles and values are searched too; the frame with rootMark.
  const fields = await call('observe', { query: 'textfield', rootMark: 1 });
  assert.deepEqual(lines(fields).slice(1).map((l) => l.trim().split(' ')[0]),
    ['[1]', '[2]', '[6]', '[16]', '[17]', '[19]', '[21]', '[23]']);
  const empty = await call('observe', { query: '' });
  assert.equal(lines(empty)[0], 'Browser, window "Example - Browser" (process 700): 25 elements, 9 shown');
  const none = await call('observe', { query: 'no such text' });
  assert.match(textOf(none), /0 shown[^\n]*\n[^\n]*\nNo element matches\.\n$/);
});

test('interactiveOnly keeps what takes an action, with its named ancestors', async () => {
  const result = await call('observe', { interactiveOnly: true });
  assert.deepEqual(lines(result).slice(2), [
    '[17] AXWebArea "Example" @0,80 800x520',
    '  [21] AXTextField "Email" value="" focused @40,184 300x28',
    '  [23] AXTextField "Password" secure @40,254 300x28',
    '  [24] AXButton "Sign in" @40,310 100x30',
    '  [25] AXLink "Forgot password?" @160,316 140x20',
  ]);
  const tabs = await call('observe', { interactiveOnly: true, rootMark: 7 });
  assert.deepEqual(lines(tabs).slice(1), [
    '[8] AXRadioButton "Example" @610,8 90x24',
    '[9] AXRadioButton "News" @700,8 90x24',
  ]);
});

test('marks left out of the outline still act, and an unknown rootMark is refused', async () => {
  await call('observe', { query: 'Sign in' });
  const typed = await call('type_text', { mark: 6, text: 'https://example.org/' });
  assert.equal(typed.isError, false, textOf(typed));
  assert.deepEqual(session.events().filter((e) => e.set).map((e) => [e.element, e.value]),
    [['address', 'https://example.org/']]);

  const unknown = await call('observe', { rootMark: 99 });
  assert.equal(unknown.isError, true);
  assert.match(textOf(unknown), /rootMark 99 is not a mark of this observation/);
});

test('the annotated screenshot shows what the outline shows', async () => {
  const result = await call('observe', { annotate: true });
  const image = result.content.find((c) => c.type === 'image');
  // The nameless form group takes no action: no mark of its own.
  assert.deepEqual(readLabels(decodePng(image.data), 2), [17, 18, 20, 21, 22, 23, 24, 25]);
});
