// The file commands, the file tools, listing and search through the real
// program's channel: each command's main path and one refusal, in private
// temporary folders only. Refusals name a path under /etc that never exists,
// and the test checks that the refused call created nothing.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { Driver } from './lib/webdriver.mjs';

const never = '/etc/ovd-e2e-never-created';
const protectedText = (p) => `Path is in the system-protected list: ${p}`;

let driver;
let session;
let dir;

before(async () => {
  driver = await Driver.start();
  session = await driver.newSession();
  await session.waitForTestId('main-frame');
});
after(async () => {
  await session?.close();
  await driver?.stop();
});
beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), 'ovd-e2e-files-'));
});
afterEach(() => rmSync(dir, { recursive: true, force: true }));

const ok = async (cmd, args) => {
  const r = await session.invoke(cmd, args);
  assert.equal(r.ok, true, `${cmd}: ${r.error}`);
  return r.value;
};
const refused = async (cmd, args) => {
  const r = await session.invoke(cmd, args);
  assert.equal(r.ok, false, `${cmd} should fail`);
  return r.error;
};
const assertNeverCreated = () => assert.equal(existsSync(never), false, `${never} exists`);

describe('file commands', () => {
  it('read_file_content reads an allowed text file and refuses other extensions', async () => {
    const p = join(dir, 'notes.md');
    writeFileSync(p, '# Title\nzwölf €\n');
    assert.equal(await ok('read_file_content', { path: p }), '# Title\nzwölf €\n');
    const exe = join(dir, 'tool.EXE');
    writeFileSync(exe, 'MZ');
    assert.equal(await refused('read_file_content', { path: exe }), "File extension 'exe' is not in the allowlist");
  });

  it('read_file_bytes answers every byte value and reports a missing file', async () => {
    const p = join(dir, 'all.pdf');
    const bytes = Array.from({ length: 256 }, (_, i) => i);
    writeFileSync(p, Buffer.from(bytes));
    assert.deepEqual(await ok('read_file_bytes', { path: p }), bytes);
    const missing = join(dir, 'missing.pdf');
    assert.equal(
      await refused('read_file_bytes', { path: missing }),
      `Cannot resolve path ${missing}: No such file or directory`,
    );
  });

  it('read_text_file_for_chat reads up to its limit and refuses one byte more', async () => {
    const p = join(dir, 'data.csv');
    writeFileSync(p, 'a,b\n1,2\n');
    assert.equal(await ok('read_text_file_for_chat', { path: p }), 'a,b\n1,2\n');
    const big = join(dir, 'big.txt');
    writeFileSync(big, Buffer.alloc(5_242_881, 0x61));
    assert.equal(
      await refused('read_text_file_for_chat', { path: big }),
      'File too large (5242881 bytes, limit 5242880)',
    );
  });

  it('write_text_file writes the text and fails into a missing folder', async () => {
    const p = join(dir, 'out.txt');
    assert.equal(await ok('write_text_file', { path: p, contents: 'line 1\nŁódź\n' }), null);
    assert.equal(readFileSync(p, 'utf8'), 'line 1\nŁódź\n');
    const lost = join(dir, 'no-such-folder', 'out.txt');
    assert.equal(
      await refused('write_text_file', { path: lost, contents: 'x' }),
      `Failed to write ${lost}: No such file or directory`,
    );
    assert.equal(existsSync(join(dir, 'no-such-folder')), false);
  });

  it('write_text_file_with_dirs creates the parent folders and refuses system paths', async () => {
    const p = join(dir, 'a', 'b', 'c.txt');
    assert.equal(await ok('write_text_file_with_dirs', { path: p, contents: 'deep' }), null);
    assert.equal(readFileSync(p, 'utf8'), 'deep');
    const target = `${never}/sub/file.txt`;
    assert.equal(
      await refused('write_text_file_with_dirs', { path: target, contents: 'x' }),
      `Refusing to write into system path: ${target}`,
    );
    assertNeverCreated();
  });

  it('write_binary_file writes the bytes and refuses a value that is not a byte', async () => {
    const p = join(dir, 'blob.bin');
    assert.equal(await ok('write_binary_file', { path: p, contents: [0, 1, 127, 128, 255] }), null);
    assert.deepEqual([...readFileSync(p)], [0, 1, 127, 128, 255]);
    const bad = join(dir, 'bad.bin');
    assert.match(
      await refused('write_binary_file', { path: bad, contents: [1, 256] }),
      /^invalid args `contents` for command `write_binary_file`: /,
    );
    assert.equal(existsSync(bad), false);
  });
});

describe('file tools', () => {
  it('fs_read_file reads any file and refuses system paths', async () => {
    const p = join(dir, 'any.bin.data');
    writeFileSync(p, 'plain text\n');
    assert.equal(await ok('fs_read_file', { path: p }), 'plain text\n');
    assert.equal(await refused('fs_read_file', { path: `${never}/x` }), protectedText(`${never}/x`));
  });

  it('fs_write_file creates the parents and refuses system paths', async () => {
    const p = join(dir, 'new', 'inner', 'f.txt');
    assert.equal(await ok('fs_write_file', { path: p, contents: 'one' }), null);
    assert.equal(await ok('fs_write_file', { path: p, contents: 'two' }), null);
    assert.equal(readFileSync(p, 'utf8'), 'two');
    assert.equal(await refused('fs_write_file', { path: `${never}/f.txt`, contents: 'x' }), protectedText(`${never}/f.txt`));
    assertNeverCreated();
  });

  it('fs_append_file appends and refuses system paths', async () => {
    const p = join(dir, 'log.txt');
    writeFileSync(p, 'a\n');
    await ok('fs_append_file', { path: p, contents: 'b\n' });
    await ok('fs_append_file', { path: p, contents: 'c\n' });
    assert.equal(readFileSync(p, 'utf8'), 'a\nb\nc\n');
    assert.equal(await refused('fs_append_file', { path: never, contents: 'x' }), protectedText(never));
    assertNeverCreated();
  });

  it('fs_edit_block replaces one occurrence and refuses an ambiguous or missing one', async () => {
    const p = join(dir, 'code.ts');
    writeFileSync(p, 'let a = 1;\nlet b = 1;\n');
    await ok('fs_edit_block', { path: p, oldText: 'let a = 1;', newText: 'let a = 2;' });
    assert.equal(readFileSync(p, 'utf8'), 'let a = 2;\nlet b = 1;\n');
    assert.equal(
      await refused('fs_edit_block', { path: p, oldText: 'let', newText: 'const' }),
      `old_text occurs 2 times in ${p} \u2014 make it more specific`,
    );
    assert.equal(
      await refused('fs_edit_block', { path: p, oldText: 'nothing here', newText: 'x' }),
      `old_text not found in ${p}`,
    );
    assert.equal(readFileSync(p, 'utf8'), 'let a = 2;\nlet b = 1;\n');
  });

  it('fs_delete_path removes a file and a whole tree, and refuses system paths', async () => {
    const f = join(dir, 'gone.txt');
    writeFileSync(f, 'x');
    mkdirSync(join(dir, 'tree', 'deeper'), { recursive: true });
    writeFileSync(join(dir, 'tree', 'deeper', 'leaf.txt'), 'leaf');
    await ok('fs_delete_path', { path: f });
    await ok('fs_delete_path', { path: join(dir, 'tree') });
    assert.equal(existsSync(f), false);
    assert.equal(existsSync(join(dir, 'tree')), false);
    assert.equal(await refused('fs_delete_path', { path: never }), protectedText(never));
  });

  it('fs_create_directory creates nested folders and refuses system paths', async () => {
    const p = join(dir, 'x', 'y', 'z');
    assert.equal(await ok('fs_create_directory', { path: p }), null);
    assert.equal(statSync(p).isDirectory(), true);
    assert.equal(await ok('fs_create_directory', { path: p }), null, 'an existing folder is no failure');
    assert.equal(await refused('fs_create_directory', { path: `${never}/sub` }), protectedText(`${never}/sub`));
    assertNeverCreated();
  });

  it('fs_move renames and refuses a system destination, leaving the source', async () => {
    const src = join(dir, 'from.txt');
    const dst = join(dir, 'to.txt');
    writeFileSync(src, 'moving');
    await ok('fs_move', { src, dst });
    assert.equal(existsSync(src), false);
    assert.equal(readFileSync(dst, 'utf8'), 'moving');
    assert.equal(await refused('fs_move', { src: dst, dst: never }), protectedText(never));
    assert.equal(readFileSync(dst, 'utf8'), 'moving');
    assertNeverCreated();
  });

  it('fs_copy answers the bytes copied, keeps a file copied onto itself, and refuses system paths', async () => {
    const src = join(dir, 'orig.txt');
    writeFileSync(src, 'copy me');
    assert.equal(await ok('fs_copy', { src, dst: join(dir, 'copy.txt') }), 7);
    assert.equal(readFileSync(join(dir, 'copy.txt'), 'utf8'), 'copy me');
    await session.invoke('fs_copy', { src, dst: src });
    assert.equal(readFileSync(src, 'utf8'), 'copy me');
    assert.equal(await refused('fs_copy', { src, dst: never }), protectedText(never));
    assertNeverCreated();
  });

  it('fs_get_info describes a file, a folder and a missing path, and refuses system paths', async () => {
    const f = join(dir, 'info.txt');
    writeFileSync(f, '12345');
    const info = await ok('fs_get_info', { path: f });
    assert.deepEqual(
      { ...info, modified: typeof info.modified },
      { path: f, exists: true, is_dir: false, is_file: true, size: 5, modified: 'string', readonly: false },
    );
    const d = await ok('fs_get_info', { path: dir });
    assert.equal(d.is_dir, true);
    const missing = await ok('fs_get_info', { path: join(dir, 'missing') });
    assert.equal(missing.exists, false);
    assert.equal(await refused('fs_get_info', { path: never }), protectedText(never));
  });
});

describe('listing and search', () => {
  const lay = () => {
    mkdirSync(join(dir, 'src', 'inner'), { recursive: true });
    writeFileSync(join(dir, 'README.md'), 'Hello World\n');
    writeFileSync(join(dir, 'src', 'main.ts'), 'const x = 1;\n// hello again\n');
    writeFileSync(join(dir, 'src', 'inner', 'deep.txt'), 'nothing\nHELLO deep\n');
  };

  it('fs_list_directory lists one level or recursively, and refuses system folders', async () => {
    lay();
    const flat = await ok('fs_list_directory', { path: dir });
    assert.deepEqual(flat.map((e) => [e.name, e.is_dir]).sort(), [
      ['README.md', false],
      ['src', true],
    ]);
    const readme = flat.find((e) => e.name === 'README.md');
    assert.equal(readme.path, join(dir, 'README.md'));
    assert.equal(readme.size, 12);
    const all = await ok('fs_list_directory', { path: dir, recursive: true });
    assert.deepEqual(all.map((e) => e.path).sort(), [
      join(dir, 'README.md'),
      join(dir, 'src'),
      join(dir, 'src', 'inner'),
      join(dir, 'src', 'inner', 'deep.txt'),
      join(dir, 'src', 'main.ts'),
    ]);
    assert.equal(await refused('fs_list_directory', { path: '/etc' }), protectedText('/etc'));
  });

  it('fs_search_files finds names case-insensitively, and refuses system folders', async () => {
    lay();
    const found = await ok('fs_search_files', { root: dir, pattern: 'DEEP' });
    assert.deepEqual(found, [join(dir, 'src', 'inner', 'deep.txt')]);
    assert.deepEqual(await ok('fs_search_files', { root: dir, pattern: 'no-such-name' }), []);
    assert.equal(await refused('fs_search_files', { root: '/etc', pattern: 'x' }), protectedText('/etc'));
  });

  it('fs_search_content finds lines, filters by extension, and refuses system folders', async () => {
    lay();
    const all = await ok('fs_search_content', { root: dir, query: 'hello' });
    assert.deepEqual(all.map((m) => [m.path, m.line, m.content]).sort(), [
      [join(dir, 'README.md'), 1, 'Hello World'],
      [join(dir, 'src', 'inner', 'deep.txt'), 2, 'HELLO deep'],
      [join(dir, 'src', 'main.ts'), 2, '// hello again'],
    ]);
    const ts = await ok('fs_search_content', { root: dir, query: 'hello', extensions: ['ts'] });
    assert.deepEqual(
      ts.map((m) => m.path),
      [join(dir, 'src', 'main.ts')],
    );
    assert.equal(await refused('fs_search_content', { root: '/etc', query: 'x' }), protectedText('/etc'));
  });
});
