// A mark never names another element than the one the agent saw: the server holds each mark's
// element and proves, before acting, that the mark's id still leads to that very element.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { connect, here, textOf } from './harness.mjs';

let session;
beforeEach(async () => (session = await connect(join(here, 'shifts-desktop.json'))));
afterEach(() => session.close());

const call = (name, args = {}) => session.client.callTool({ name, arguments: args });
const lines = (result) => textOf(result).split('\n').filter(Boolean);
const sets = () => session.events().filter((e) => e.set).map((e) => [e.element, e.value]);
const presses = () => session.events().filter((e) => e.perform).map((e) => e.element);

test('a stale mark after the fields shifted does not type into the other field', async () => {
  const first = await call('observe');
  assert.deepEqual(lines(first).slice(1, 5), [
    '[1] AXWindow "Account" @0,0 640x400',
    '  [2] AXGroup @20,20 300x120',
    '    [3] AXTextField value="" @30,30 200x24',
    '  [4] AXButton "Add a name" @30,150 150x24',
  ]);
  // A name field appears above the e-mail field, at the e-mail field's old place.
  assert.equal((await call('click', { mark: 4 })).isError, false);
  const stale = await call('type_text', { mark: 3, text: 'ada@example.org' });
  assert.equal(stale.isError, true);
  assert.match(textOf(stale), /^Mark 3 \(AXTextField\) no longer names the element you saw/);
  assert.match(textOf(stale), /Nothing was done\. Call observe again/);
  assert.deepEqual(sets(), []);

  // Observed again, the e-mail field keeps its mark; the new field gets a number never used.
  const second = await call('observe');
  assert.deepEqual(lines(second).slice(2, 5), [
    '  [2] AXGroup @20,20 300x120',
    '    [18] AXTextField value="" @30,30 200x24',
    '    [3] AXTextField value="" @30,60 200x24',
  ]);
  assert.equal((await call('type_text', { mark: 3, text: 'ada@example.org' })).isError, false);
  assert.equal((await call('type_text', { mark: 18, text: 'Ada' })).isError, false);
  assert.deepEqual(sets(), [['email', 'ada@example.org'], ['name', 'Ada']]);
});

test('a stale mark after the list shifted by one row does not press the next row\'s Delete', async () => {
  const first = await call('observe');
  const deletes = first.structuredContent.accessibilityTree.children[2].children
    .map((row) => row.children[1].mark);
  assert.deepEqual(deletes, [8, 11, 14, 17]);
  assert.equal((await call('click', { mark: 8 })).isError, false);

  // Row 2's Delete was at the place where row 3's now is: same role, same title, refused.
  const stale = await call('click', { mark: 11 });
  assert.equal(stale.isError, true);
  assert.match(textOf(stale), /^Mark 11 \(AXButton "Delete"\) no longer names the element you saw/);
  // Row 4's Delete was at a place that no longer exists: the helper's reason, and the way on.
  const gone = await call('click', { mark: 17 });
  assert.equal(gone.isError, true);
  assert.match(textOf(gone),
    /^action rejected: element no longer exists\. The element of mark 17 is not where it was observed: call observe again/);
  // The first Delete, pressed again from its old mark, would press row 2's.
  assert.equal((await call('click', { mark: 8 })).isError, true);
  assert.deepEqual(presses(), ['delete1']);

  // Observed again, every remaining row keeps its marks, and the removed row's are gone.
  const second = await call('observe');
  assert.deepEqual(second.structuredContent.accessibilityTree.children[2].children
    .map((row) => row.children.map((n) => n.mark)), [[10, 11], [13, 14], [16, 17]]);
  assert.doesNotMatch(textOf(second), /\[(6|7|8)\]/);
  assert.equal((await call('click', { mark: 11, observeAfter: true })).isError, false);
  assert.deepEqual(presses(), ['delete1', 'delete2']);
});

test('an unchanged window keeps every mark, and observeAfter keeps them too', async () => {
  const first = await call('observe');
  const after = await call('click', { mark: 4, observeAfter: true });
  const marksOf = (tree) => [tree.mark, ...tree.children.flatMap((c) => marksOf(c))];
  const before = marksOf(first.structuredContent.accessibilityTree);
  const now = marksOf(after.structuredContent.observation.accessibilityTree);
  assert.deepEqual(now.filter((m) => m !== 18), before);
  assert.ok(now.includes(18));
  assert.deepEqual(marksOf((await call('observe')).structuredContent.accessibilityTree), now);
});
