// Starts quelt-desktop-mcp over a simulated desktop and connects the MCP SDK client to it.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

export const here = dirname(fileURLToPath(import.meta.url));
export const server = process.env.QUELT_MCP_SERVER;
if (!server) throw new Error('QUELT_MCP_SERVER must name the quelt-desktop-mcp executable');

// A connected client and the desktop's event log, read afresh on every call.
export async function connect(desktop = join(here, 'desktop.json')) {
  const eventsPath = join(mkdtempSync(join(tmpdir(), 'quelt-mcp-')), 'events.jsonl');
  const transport = new StdioClientTransport({
    command: server,
    args: ['--simulate', desktop, '--events', eventsPath],
    stderr: 'inherit',
  });
  const client = new Client({ name: 'quelt-mcp-tests', version: '1.0.0' });
  await client.connect(transport);
  const events = () =>
    existsSync(eventsPath)
      ? readFileSync(eventsPath, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
      : [];
  return { client, events, close: () => client.close() };
}

// The text of a tool result's first content block.
export const textOf = (result) => result.content.find((c) => c.type === 'text')?.text ?? '';

// Runs the server with raw lines on stdin and gives the lines it wrote, for what a well-behaved
// client never sends.
export function rawExchange(lines, args = ['--simulate', join(here, 'desktop.json')]) {
  return new Promise((resolve, reject) => {
    const child = spawn(server, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, lines: out.split('\n').filter(Boolean) }));
    child.stdin.end(lines.join('\n') + '\n');
  });
}

// Decodes the 8-bit, non-interlaced RGB or RGBA PNGs the server writes into RGBA pixels.
export function decodePng(base64) {
  const bytes = Buffer.from(base64, 'base64');
  let offset = 8;
  let width, height, colourType, bitDepth, interlace;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      bitDepth = body[8];
      colourType = body[9];
      interlace = body[12];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  if (bitDepth !== 8 || interlace !== 0 || ![2, 6].includes(colourType)) {
    throw new Error(`unexpected PNG form: depth ${bitDepth}, colour ${colourType}`);
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 4; k++) rgba[i * 4 + k] = k < channels ? rows[i * channels + k] : 255;
  }
  return { width, height, rgba };
}

// The labels' 5 x 7 digits (the leftmost pixel in bit 4), white on a dark backing box, each
// font pixel drawn as zoom x zoom image pixels.
const glyphs = [
  [0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110],
  [0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110],
  [0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111],
  [0b11110, 0b00001, 0b00001, 0b01110, 0b00001, 0b00001, 0b11110],
  [0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010],
  [0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110],
  [0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110],
  [0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000],
  [0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110],
  [0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100],
];
const ink = [255, 255, 255];
const backing = [20, 20, 24];

// Every number written on the image: digits one font pixel apart make one number.
export function readLabels(image, zoom) {
  const is = (x, y, colour) => {
    const i = (y * image.width + x) * 4;
    return image.rgba[i] === colour[0] && image.rgba[i + 1] === colour[1] && image.rgba[i + 2] === colour[2];
  };
  const cellIs = (left, top, colour) => {
    for (let y = top; y < top + zoom; y++) for (let x = left; x < left + zoom; x++) if (!is(x, y, colour)) return false;
    return true;
  };
  const digitAt = (left, top) => {
    if (left < 0 || top < 0 || left + 5 * zoom > image.width || top + 7 * zoom > image.height) return -1;
    for (let digit = 0; digit < 10; digit++) {
      let match = true;
      for (let row = 0; row < 7 && match; row++) {
        for (let column = 0; column < 5 && match; column++) {
          const on = glyphs[digit][row] & (1 << (4 - column));
          match = cellIs(left + column * zoom, top + row * zoom, on ? ink : backing);
        }
      }
      if (match) return digit;
    }
    return -1;
  };
  const advance = 6 * zoom;
  const numbers = [];
  for (let y = 0; y + 7 * zoom <= image.height; y++) {
    for (let x = 0; x + 5 * zoom <= image.width; x++) {
      if (!is(x, y, ink) && !is(x, y, backing)) continue;
      if (digitAt(x, y) < 0 || digitAt(x - advance, y) >= 0) continue;
      let number = 0;
      for (let at = x, digit; (digit = digitAt(at, y)) >= 0; at += advance) number = number * 10 + digit;
      numbers.push(number);
    }
  }
  return numbers.sort((a, b) => a - b);
}
