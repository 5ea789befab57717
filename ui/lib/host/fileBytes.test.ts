// The reader of read_file_bytes' array text: a table of well- and ill-formed
// texts, slices that end anywhere, and a real file's bytes through the host.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../../test/testHost';
import { setTransport } from './channel';
import { bytesFromJsonText, readFileBytes } from './fileBytes';

const now = () => Promise.resolve();

describe('bytesFromJsonText', () => {
  it.each([
    ['[]', []],
    ['[0]', [0]],
    ['[37,80,68,70]', [37, 80, 68, 70]],
    [' [ 1 , 2 ,255 ] \n', [1, 2, 255]],
  ])('reads %j', async (text, bytes) => {
    expect([...(await bytesFromJsonText(text, 2, now))]).toEqual(bytes);
  });

  it.each(['', 'null', '{}', '[1,]', '[,1]', '[1 2]', '[256]', '[-1]', '[1.5]', '[01]', '["1"]', '[1', '[1]x', '[1e2]'])(
    'refuses %j',
    async (text) => {
      await expect(bytesFromJsonText(text, 3, now)).rejects.toThrow(/^read_file_bytes: not an array of bytes at character \d+$/);
    },
  );

  it('gives what JSON.parse gives for every byte, in slices of any size, pausing between them', async () => {
    const bytes = Array.from({ length: 5_000 }, (_, i) => (i * 37) % 256);
    const text = JSON.stringify(bytes);
    for (const slice of [1, 7, 64, 1 << 20]) {
      let pauses = 0;
      const read = await bytesFromJsonText(text, slice, async () => void pauses++);
      expect([...read]).toEqual(bytes);
      expect(pauses > 0).toBe(slice < text.length);
    }
  });
});

describe('readFileBytes through the host', () => {
  let host: TestHost;
  let dir: string;
  beforeAll(async () => {
    host = await startTestHost();
    setTransport(host);
    dir = mkdtempSync(join(tmpdir(), 'ovd-bytes-'));
  });
  afterAll(async () => {
    setTransport(null);
    await host.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('reads a file of every byte value as it is on disk, and rejects with the host\'s text', async () => {
    const file = join(dir, 'all.pdf');
    const bytes = Buffer.from(Array.from({ length: 70_000 }, (_, i) => i % 256));
    writeFileSync(file, bytes);
    expect(Buffer.from(await readFileBytes(file)).equals(bytes)).toBe(true);
    await expect(readFileBytes(join(dir, 'missing.pdf'))).rejects.toMatch(/missing\.pdf/);
  });
});
