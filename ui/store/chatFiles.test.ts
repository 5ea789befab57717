// A prompt that asks for its answer to be saved, and pasted file paths,
// through the real host's file commands in a temporary folder; the
// overwrite question answered by the preset dialog answers.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { readPastedPaths, type PastedPathsInput } from '../lib/chat/pastedPaths';
import { sendChatTurn } from '../lib/chat/sendChatTurn';
import { getSaveStatus } from '../lib/chat/saveStatus';
import { TRANSLATIONS } from '../i18n/translations';
import { useChatHost } from '../test/chatHost';
import { captureConsole } from '../test/consoleLines';

const host = useChatHost();
const en = TRANSLATIONS.en;
const CHAT = 'POST proxy /v1/chat/completions';
const ANSWER = '[CTX] context the proxy added\nThe saved answer.';

/** A fresh folder of this test's. */
function folder(name: string): string {
  const dir = join(host.dir, name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

/** Sends the prompt against a streamed answer; resolves once its save request has shown its outcome (or not). */
async function sendAndSave(prompt: string, answer: object = { stream: { pieces: [ANSWER] } }): Promise<void> {
  await host.standin.script(CHAT, answer);
  await sendChatTurn({ text: prompt });
  await vi.waitFor(() => expect(getSaveStatus()?.state).not.toBe('pending'));
  // A status that is not coming must not be one of the previous test's.
  await new Promise((r) => setTimeout(r, 100));
}

describe('a prompt that asks to save its answer', () => {
  it('to a folder: a new file named orva-svar-<date>-<time>.md holds the reply as shown, tags and all', async () => {
    const dir = folder('answers-a');
    await sendAndSave(`Please save the answer to "${dir}/".`);
    const [name, ...more] = readdirSync(dir);
    expect(more).toEqual([]);
    expect(name).toMatch(/^orva-svar-\d{8}-\d{6}\.md$/);
    expect(readFileSync(join(dir, name!), 'utf8')).toBe(ANSWER);
    expect(getSaveStatus()).toEqual({
      state: 'ok',
      text: en.chat.saveResponseOk.replace('${path}', join(dir, name!)),
      lifetimeMs: 6000,
    });
  });

  it('to a file, in Norwegian, into folders that do not exist yet', async () => {
    const target = join(host.dir, 'new', 'deeper', 'svar.txt');
    await sendAndSave(`Kan du lagre svaret i ${target}?`);
    expect(readFileSync(target, 'utf8')).toBe(ANSWER);
    expect(getSaveStatus()?.state).toBe('ok');
  });

  it('over an existing file only when the user confirms', async () => {
    const target = join(folder('existing'), 'notes.md');
    writeFileSync(target, 'mine');
    host.presetDialogs({ confirm: [false] });
    await sendAndSave(`Write the answer to ${target}`);
    expect(readFileSync(target, 'utf8')).toBe('mine');
    const [question] = host.dialogCalls();
    expect(question).toMatchObject({ cmd: 'plugin:dialog|confirm' });
    expect(question!.args.message).toBe(`The file ${target} already exists. Replace it with the response?`);

    host.presetDialogs({ confirm: [true] });
    await sendAndSave(`Write the answer to ${target}`);
    expect(readFileSync(target, 'utf8')).toBe(ANSWER);
    expect(getSaveStatus()?.state).toBe('ok');
  });

  it.each([
    ['a drive path, which is not absolute here', 'Save it to C:\\Users\\kari\\svar\\', 'Not an absolute path on this system: C:\\Users\\kari\\svar\\orva-svar-'],
    ['a system folder the host refuses', 'Save it to /etc/orva-test.md', 'Refusing to write into system path: /etc/orva-test.md'],
  ])('to %s: nothing written, the error status', async (_case, prompt, error) => {
    await sendAndSave(prompt);
    expect(getSaveStatus()).toMatchObject({ state: 'err', lifetimeMs: 12_000 });
    expect(getSaveStatus()!.text.startsWith(en.chat.saveResponseErr.replace('${error}', error))).toBe(true);
    expect(existsSync('/etc/orva-test.md')).toBe(false);
  });

  it('a turn that ended in an error saves nothing and says why', async () => {
    const dir = folder('after-error');
    await sendAndSave(`Save the answer to ${dir}/`, { status: 500, body: 'boom' });
    expect(readdirSync(dir)).toEqual([]);
    expect(getSaveStatus()).toMatchObject({
      state: 'err',
      text: en.chat.saveResponseErr.replace('${error}', en.chat.apiError + ': boom'),
    });
  });

  it.each([
    ['a path and no save verb', (dir: string) => `What is in ${dir}/?`],
    ['a save verb and no path', () => 'Save the answer somewhere nice'],
  ])('%s: nothing', async (_case, prompt) => {
    const dir = folder(`nothing-${_case.length}`);
    const before = getSaveStatus();
    await sendAndSave(prompt(dir));
    expect(readdirSync(dir)).toEqual([]);
    expect(getSaveStatus()).toBe(before);
  });
});

describe('pasted paths', () => {
  function paste(text: string) {
    const calls = { inserted: [] as string[], attached: [] as { name: string; content: string }[][], reading: [] as boolean[] };
    const input: PastedPathsInput = {
      text,
      preventDefault: vi.fn(),
      setReading: (r) => calls.reading.push(r),
      insertText: (t) => calls.inserted.push(t),
      attachFiles: (f) => calls.attached.push(f),
    };
    return { input, calls, done: readPastedPaths(input) };
  }

  it('attaches every readable file and leaves the rest of the text, its spaces collapsed', async () => {
    const dir = folder('paste');
    writeFileSync(join(dir, 'a.txt'), 'alpha');
    writeFileSync(join(dir, 'b.md'), 'beta');
    const lines = captureConsole();
    const { input, calls, done } = paste(`Compare  "${dir}/a.txt"\n and ${dir}/b.md,   and ${dir}/missing.txt please`);
    expect(input.preventDefault).toHaveBeenCalledTimes(1);
    await done;
    expect(calls.attached).toEqual([
      [
        { name: 'a.txt', content: 'alpha' },
        { name: 'b.md', content: 'beta' },
      ],
    ]);
    expect(calls.inserted).toEqual([`Compare and , and ${dir}/missing.txt please`]);
    expect(calls.reading).toEqual([true, false]);
    expect(lines.filter((l) => l.text.startsWith('[InputBar] paste-path read failed:'))).toEqual([
      { level: 'warn', text: expect.stringContaining(`${dir}/missing.txt`) },
    ]);
  });

  it('text without a path pastes normally', () => {
    const { input, done } = paste('just words, no file');
    expect(done).toBeNull();
    expect(input.preventDefault).not.toHaveBeenCalled();
  });

  it('a drive path on this system stays as text', async () => {
    captureConsole();
    const { calls, done } = paste('C:\\Users\\kari\\notes.txt');
    await done;
    expect(calls.attached).toEqual([]);
    expect(calls.inserted).toEqual(['C:\\Users\\kari\\notes.txt']);
  });
});
