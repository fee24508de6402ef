// The tool list, argument checking and protocol errors, seen through the MCP SDK client.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import { connect, textOf } from './harness.mjs';

let session;
before(async () => (session = await connect()));
after(() => session.close());

const expectedTools = {
  readiness: [],
  request_permissions: [],
  observe: ['maxNodes', 'includeScreenCapture', 'annotate', 'imageMaxSize', 'query', 'rootMark',
    'interactiveOnly', 'wait_for_settle', 'settleTimeoutMs'],
  click: ['mark', 'elementId', 'observeAfter'],
  double_click: ['mark', 'elementId', 'observeAfter'],
  right_click: ['mark', 'elementId', 'observeAfter'],
  type_text: ['mark', 'elementId', 'text', 'observeAfter'],
  select_text: ['mark', 'elementId', 'text', 'start', 'length', 'observeAfter'],
  scroll: ['mark', 'elementId', 'deltaX', 'deltaY', 'observeAfter'],
  drag: ['mark', 'elementId', 'toMark', 'toElementId', 'x', 'y', 'observeAfter'],
  key_press: ['keys', 'observeAfter'],
  type_keys: ['mark', 'elementId', 'text', 'observeAfter'],
  vision_click: ['x', 'y', 'reason', 'space', 'observeAfter'],
  wait_until: ['foregroundApplication', 'windowTitle', 'elementRole', 'elementTitle', 'timeoutMs',
    'observeAfter'],
  list_applications: [],
  list_windows: ['processId', 'application'],
  activate: ['processId', 'application', 'windowIndex', 'windowTitle'],
  launch: ['application'],
};

test('the server introduces itself and lists every tool with a closed object schema', async () => {
  const info = session.client.getServerVersion();
  assert.equal(info.name, 'quelt-desktop-mcp');
  assert.match(info.version, /^\d+\.\d+\.\d+$/);
  assert.ok(session.client.getServerCapabilities().tools);

  const { tools } = await session.client.listTools();
  assert.deepEqual(tools.map((t) => t.name).sort(), Object.keys(expectedTools).sort());
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, 'object', tool.name);
    assert.equal(tool.inputSchema.additionalProperties, false, tool.name);
    assert.deepEqual(Object.keys(tool.inputSchema.properties ?? {}), expectedTools[tool.name].slice().sort(),
      tool.name);
    assert.ok(tool.description.length > 40, `${tool.name} has a description an agent can act on`);
    for (const [name, schema] of Object.entries(tool.inputSchema.properties ?? {})) {
      assert.ok(schema.type && schema.description, `${tool.name}.${name}`);
    }
  }
  const observe = tools.find((t) => t.name === 'observe').inputSchema.properties;
  assert.deepEqual([observe.maxNodes.default, observe.imageMaxSize.default, observe.annotate.default],
    [400, 1568, false]);
  assert.deepEqual(tools.find((t) => t.name === 'type_text').inputSchema.required, ['text']);
  assert.deepEqual(tools.find((t) => t.name === 'key_press').inputSchema.properties.keys,
    { type: 'array', items: { type: 'string' }, minItems: 1,
      description: tools.find((t) => t.name === 'key_press').inputSchema.properties.keys.description });
});

test('an unknown tool is a JSON-RPC invalid-params error', async () => {
  await assert.rejects(session.client.callTool({ name: 'teleport', arguments: {} }), (error) => {
    assert.ok(error instanceof McpError);
    assert.equal(error.code, -32602);
    assert.match(error.message, /unknown tool: teleport/);
    return true;
  });
});

test('bad arguments are tool errors that name the argument, and nothing is done', async () => {
  const cases = [
    ['observe', { maxNodes: 'many' }, /"maxNodes" of observe must be an integer/],
    ['observe', { imageMaxSize: -5 }, /"imageMaxSize" of observe must be at least 0/],
    ['observe', { colour: true }, /observe has no argument "colour"/],
    ['click', { mark: 2.5 }, /"mark" of click must be an integer/],
    ['type_text', { mark: 2 }, /type_text needs "text"/],
    ['key_press', { keys: [] }, /"keys" of key_press must be a non-empty list of strings/],
    ['vision_click', { x: 1, y: 2, reason: 'icon', space: 'screen' },
      /"space" of vision_click must be "image" or "display"/],
    ['readiness', { verbose: true }, /readiness has no argument "verbose": it takes no arguments/],
  ];
  for (const [name, args, message] of cases) {
    const result = await session.client.callTool({ name, arguments: args });
    assert.equal(result.isError, true, name);
    assert.match(textOf(result), message);
  }
  assert.deepEqual(session.events().filter((e) => e.perform || e.set || e.event), []);
});

test('readiness reports the record as structured content and its state as text', async () => {
  const result = await session.client.callTool({ name: 'readiness', arguments: {} });
  assert.equal(result.isError, false);
  assert.equal(result.structuredContent.state, 'ready');
  assert.match(textOf(result), /^ready: /);
});
