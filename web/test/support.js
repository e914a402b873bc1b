// What the module tests and the browser tests share: libraries made from a
// fixed seed, and the native programs run on them in scratch folders.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const root = path.resolve(__dirname, '..', '..');
const native = path.resolve(root, process.env.PELNOR_NATIVE_BUILD || 'build');
const site = path.resolve(root, 'build-web', 'site');
const kGraphicBytes = 572;
const kNameBytes = 16;
// A fixed date for every image: 2024-03-09 14:30:00 UTC.
const kEpoch = 1709994600;

// A small generator with a seed, so every run makes the same libraries.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// `count` random graphics, `names` names of up to 15 printable characters
// (some with characters the converter turns into '.'), and `tail` bytes of
// a record cut short.
function randomLibrary(seed, count, names, tail = 0) {
  const random = generator(seed);
  const data = new Uint8Array(count * kGraphicBytes + tail);
  for (let i = 0; i < data.length; ++i) data[i] = Math.floor(random() * 256);
  const nam = new Uint8Array(names * kNameBytes);
  const letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij0123456789 -/!';
  for (let i = 0; i < names; ++i) {
    const length = 1 + Math.floor(random() * 15);
    for (let j = 0; j < length; ++j) nam[i * kNameBytes + j] = letters.charCodeAt(Math.floor(random() * letters.length));
  }
  return { data, nam: names > 0 ? nam : null };
}

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'pelnor-web-'));
}

// Puts the library's files into `dir` as NAME.DAT / NAME.NAM (or with the
// extensions given).
function writeLibrary(dir, library, dataName, nameName) {
  fs.writeFileSync(path.join(dir, dataName), library.data);
  if (library.nam) fs.writeFileSync(path.join(dir, nameName), library.nam);
}

// Runs a native program in `dir`: its status and both outputs.
function run(program, args, dir, env = {}) {
  const result = spawnSync(path.join(native, program), args, {
    cwd: dir,
    env: { ...process.env, ...env },
    encoding: 'latin1',
  });
  return { status: result.status, out: result.stdout, err: result.stderr };
}

// Every regular file under `dir`, by its path from there.
function readTree(dir) {
  const files = new Map();
  const walk = (at, prefix) => {
    for (const entry of fs.readdirSync(at, { withFileTypes: true })) {
      const full = path.join(at, entry.name);
      if (entry.isDirectory()) walk(full, prefix + entry.name + '/');
      else if (entry.isFile()) files.set(prefix + entry.name, new Uint8Array(fs.readFileSync(full)));
    }
  };
  walk(dir, '');
  return files;
}

function sameBytes(a, b) {
  return a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

// The pixels of an 8-bit grey PNG as pelnor-view writes it, for comparing
// with the module's: chunks, the zlib stream, the row filters.
function decodeGreyPng(bytes) {
  const zlib = require('zlib');
  const buffer = Buffer.from(bytes);
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 0) throw new Error('not an 8-bit grey PNG');
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const value = raw[y * (width + 1) + 1 + x];
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * width + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, pixels };
}

// A picture from a seed: a width x height RGBA gradient with a few discs of
// colour over it (some of them half transparent when `alpha`), the kind of
// picture whose graphic changes with every fit and dither.
function randomPicture(seed, width, height, alpha = false) {
  const random = generator(seed);
  const discs = Array.from({ length: 5 }, () => ({
    x: random() * width, y: random() * height, r: (0.1 + random() * 0.3) * Math.min(width, height),
    colour: [random() * 255, random() * 255, random() * 255], a: alpha ? 64 + Math.floor(random() * 128) : 255,
  }));
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      let rgb = [255 * x / width, 255 * y / height, 255 * (1 - x / width)];
      let a = 255;
      for (const d of discs) {
        if ((x - d.x) ** 2 + (y - d.y) ** 2 < d.r * d.r) {
          rgb = d.colour;
          a = d.a;
        }
      }
      pixels.set([...rgb.map(Math.round), a], at);
    }
  }
  return { width, height, pixels };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The picture as an 8-bit RGBA (or RGB, without `alpha`) PNG.
function pngOf(picture, alpha = true) {
  const zlib = require('zlib');
  const channels = alpha ? 4 : 3;
  const raw = Buffer.alloc((picture.width * channels + 1) * picture.height);
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      for (let c = 0; c < channels; ++c) {
        raw[y * (picture.width * channels + 1) + 1 + x * channels + c] = picture.pixels[(y * picture.width + x) * 4 + c];
      }
    }
  }
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(picture.width, 0);
  header.writeUInt32BE(picture.height, 4);
  header[8] = 8;
  header[9] = alpha ? 6 : 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// The picture as a 24-bit BMP, rows bottom first, each padded to 4 bytes.
function bmpOf(picture) {
  const row = Math.ceil(picture.width * 3 / 4) * 4;
  const bytes = Buffer.alloc(54 + row * picture.height);
  bytes.write('BM', 0, 'latin1');
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(picture.width, 18);
  bytes.writeInt32LE(picture.height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(row * picture.height, 34);
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const from = (y * picture.width + x) * 4;
      const to = 54 + (picture.height - 1 - y) * row + x * 3;
      bytes[to] = picture.pixels[from + 2];
      bytes[to + 1] = picture.pixels[from + 1];
      bytes[to + 2] = picture.pixels[from];
    }
  }
  return bytes;
}

// The picture as a binary PGM (P5): the grey of each pixel's green.
function pgmOf(picture) {
  const header = Buffer.from('P5\n' + picture.width + ' ' + picture.height + '\n255\n', 'latin1');
  const body = Buffer.alloc(picture.width * picture.height);
  for (let i = 0; i < body.length; ++i) body[i] = picture.pixels[i * 4 + 1];
  return Buffer.concat([header, body]);
}

// The pixels pgmOf's PGM decodes to, as RGBA: its grey in R, G and B, opaque.
function greyOf(picture) {
  const pixels = new Uint8Array(picture.width * picture.height * 4);
  for (let i = 0; i < picture.width * picture.height; ++i) {
    pixels.set([picture.pixels[i * 4 + 1], picture.pixels[i * 4 + 1], picture.pixels[i * 4 + 1], 255], i * 4);
  }
  return { width: picture.width, height: picture.height, pixels };
}

// A DOS 3.3 disk in DOS order (as pelnor-disk --dos33 writes NAME.dsk) with
// its first catalog entries renamed (at most seven, the first catalog
// sector's): each name's bytes with bit 7 set, padded with spaces, as DOS
// keeps them.
function renameDos33Files(image, names) {
  const bytes = Buffer.from(image);
  const catalog = (17 * 16 + 15) * 256;  // track 17, sector 15
  names.forEach((name, i) => {
    const entry = catalog + 0x0b + 0x23 * i;
    for (let k = 0; k < 30; ++k) bytes[entry + 3 + k] = (k < name.length ? name.charCodeAt(k) : 0x20) | 0x80;
  });
  return bytes;
}

// A ZIP's files, read by Python's zipfile (not by the library that wrote
// it), after checking that every entry is whole.
function unzip(bytes) {
  const dir = scratch();
  fs.writeFileSync(path.join(dir, 'in.zip'), bytes);
  execFileSync('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); ' +
    'assert z.testzip() is None; z.extractall(sys.argv[2])', path.join(dir, 'in.zip'), path.join(dir, 'out')]);
  const files = readTree(path.join(dir, 'out'));
  fs.rmSync(dir, { recursive: true });
  return files;
}

module.exports = {
  root, native, site, kEpoch, randomLibrary, scratch, writeLibrary, run, readTree, sameBytes, decodeGreyPng, execFileSync,
  randomPicture, pngOf, bmpOf, pgmOf, greyOf, renameDos33Files, unzip,
};
