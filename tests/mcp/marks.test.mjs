// Set-of-marks: the annotated screenshot differs from the plain one only where marks are drawn,
// and every mark drawn can be read back from its label's digits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { connect, decodePng, here, readLabels } from './harness.mjs';

let session;
before(async () => (session = await connect()));
after(() => session.close());

const imageOf = (result) => decodePng(result.content.find((c) => c.type === 'image').data);

function nodes(tree) {
  return [tree, ...tree.children.flatMap(nodes)];
}

test('the annotated capture differs inside the nodes\' rectangles and nowhere outside them', async () => {
  const plain = await session.client.callTool({ name: 'observe', arguments: { includeScreenCapture: true } });
  const marked = await session.client.callTool({ name: 'observe', arguments: { annotate: true } });
  assert.equal(plain.structuredContent.screenCapture.annotated, false);
  assert.equal(marked.structuredContent.screenCapture.annotated, true);
  assert.equal(marked.structuredContent.screenCapture.scale, 1);
  const a = imageOf(plain), b = imageOf(marked);
  assert.deepEqual([a.width, a.height, b.width, b.height], [640, 400, 640, 400]);

  const boxes = nodes(marked.structuredContent.accessibilityTree).map((n) => n.bounds);
  const inside = (x, y, r) => x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
  const differs = (x, y) => {
    const i = (y * a.width + x) * 4;
    return a.rgba.compare(b.rgba, i, i + 4, i, i + 4) !== 0;
  };
  let changedInside = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      if (!differs(x, y)) continue;
      assert.ok(boxes.some((r) => inside(x, y, r)), `pixel ${x},${y} changed outside every node`);
      changedInside++;
    }
  }
  // The Submit button's rectangle: its top edge and its label are drawn.
  const submit = boxes[1];
  assert.ok(differs(submit.x + submit.width / 2, submit.y));
  assert.ok(differs(submit.x + 3, submit.y + 3));
  assert.ok(!differs(submit.x + submit.width / 2, submit.y + submit.height / 2));
  assert.ok(changedInside > 0);
  // The static text at 560,360 lies wholly outside its window (100,80 400x240): not drawn.
  assert.ok(!differs(600, 360));
  assert.ok(!differs(560, 370));
  assert.deepEqual(readLabels(b, 2), [1, 2, 3, 4, 5]);
});

test('a large capture is scaled down to imageMaxSize, with its scale reported', async () => {
  const result = await session.client.callTool({ name: 'observe', arguments: { annotate: true, imageMaxSize: 160 } });
  const image = imageOf(result);
  assert.deepEqual([image.width, image.height], [160, 100]);
  assert.deepEqual([result.structuredContent.screenCapture.width, result.structuredContent.screenCapture.height,
    result.structuredContent.screenCapture.scale], [160, 100, 4]);
  const full = await session.client.callTool({ name: 'observe', arguments: { includeScreenCapture: true, imageMaxSize: 0 } });
  assert.deepEqual([imageOf(full).width, full.structuredContent.screenCapture.scale], [640, 1]);
});

test('on a busy window every drawn mark is read back from its label, and only those', async () => {
  const orders = await connect(join(here, 'orders-desktop.json'));
  try {
    const plain = await orders.client.callTool({ name: 'observe', arguments: { includeScreenCapture: true } });
    const marked = await orders.client.callTool({ name: 'observe', arguments: { annotate: true } });
    const all = nodes(marked.structuredContent.accessibilityTree);
    assert.equal(all.length, 76);
    // Not drawn: the nameless toolbar, list and rows (containers that take no action), the
    // button with no size and the text beside the window.
    const bare = new Set(['toolbar', 'list', 'hidden', 'offscreen']);
    const pathOf = (n) => n.id.split(':')[2];
    const labelOf = new Map([['focused-window/0', 'toolbar'], ['focused-window/1', 'list'],
      ['focused-window/3', 'hidden'], ['focused-window/4', 'offscreen']]);
    const rowPath = /^focused-window\/1\/\d+$/;
    const expected = all.filter((n) => !bare.has(labelOf.get(pathOf(n))) && !rowPath.test(pathOf(n)))
      .map((n) => n.mark).sort((x, y) => x - y);
    assert.equal(expected.length, 76 - 4 - 20);
    const image = imageOf(marked);
    assert.deepEqual(readLabels(image, 2), expected);

    // The search field runs past the display's right edge: drawn up to it. The list's left edge
    // (no rectangle for it or its rows) is left as it was.
    const before = imageOf(plain);
    const differs = (x, y) => {
      const i = (y * before.width + x) * 4;
      return before.rgba.compare(image.rgba, i, i + 4, i, i + 4) !== 0;
    };
    assert.ok(differs(799, 110));
    for (let y = 110; y < 490; y++) assert.ok(!differs(110, y), `list edge at 110,${y}`);
  } finally {
    await orders.close();
  }
});
