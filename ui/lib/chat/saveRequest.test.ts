import { afterEach, describe, expect, it } from 'vitest';
import {
  defaultReplyFileName,
  detectSaveToPathIntent,
  replyTargetPath,
  saveStatus,
  type SaveStatusKey,
} from './saveRequest';

const savedTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedTz;
});

describe('detectSaveToPathIntent', () => {
  it.each<[string, string, 'windows' | 'posix', { path: string; verb: string } | null]>([
    ['English save with a folder', 'Save the answer to C:\\Users\\kari\\Docs\\', 'windows', { path: 'C:\\Users\\kari\\Docs', verb: 'Save' }],
    ['Norwegian lagre', 'Kan du lagre svaret i D:\\rapporter\\mars.md?', 'windows', { path: 'D:\\rapporter\\mars.md', verb: 'lagre' }],
    ['a verb in upper case', 'EXPORT it: C:\\out\\x.csv', 'windows', { path: 'C:\\out\\x.csv', verb: 'EXPORT' }],
    ['a path without a verb', 'What is in C:\\Temp\\log.txt?', 'windows', null],
    ['a verb without a path', 'Please write a poem about fjords', 'windows', null],
    ['a verb only inside another word', 'Saved searches in C:\\Temp\\a.txt', 'windows', null],
    ['a verb next to Norwegian letters is not a whole word', 'lagå C:\\Temp\\a.txt', 'windows', null],
    ['a POSIX path on a POSIX system', 'skriv svaret til /home/kari/svar/', 'posix', { path: '/home/kari/svar', verb: 'skriv' }],
    ['a POSIX path on Windows', 'skriv svaret til /home/kari/svar/', 'windows', null],
    ['a drive path on a POSIX system, refused later', 'save to C:\\out.md', 'posix', { path: 'C:\\out.md', verb: 'save' }],
  ])('%s', (_what, text, platform, expected) => {
    expect(detectSaveToPathIntent(text, platform)).toEqual(expected);
  });
});

describe('the file a request writes', () => {
  const now = new Date(2026, 2, 7, 9, 5, 3);

  it.each([
    ['a folder ending in a backslash', 'C:\\Docs\\', 'C:\\Docs\\orva-svar-20260307-090503.md'],
    ['a folder without a dot', 'C:\\Docs', 'C:\\Docs\\orva-svar-20260307-090503.md'],
    ['a drive root', 'E:\\', 'E:\\orva-svar-20260307-090503.md'],
    ['a folder written with slashes', 'C:/Docs/', 'C:/Docs/orva-svar-20260307-090503.md'],
    ['a POSIX folder', '/home/kari/svar', '/home/kari/svar/orva-svar-20260307-090503.md'],
    ['mixed separators join with a backslash', 'C:/Docs\\sub', 'C:/Docs\\sub\\orva-svar-20260307-090503.md'],
    ['a last segment with a dot is the file', 'C:\\Docs\\svar.txt', 'C:\\Docs\\svar.txt'],
    ['a dot in a folder name does not count', 'C:\\v1.2\\out', 'C:\\v1.2\\out\\orva-svar-20260307-090503.md'],
  ])('%s', (_what, path, expected) => {
    expect(replyTargetPath(path, now)).toBe(expected);
  });

  it('names the file by the local date and time', () => {
    process.env.TZ = 'Pacific/Kiritimati';
    expect(defaultReplyFileName(new Date(Date.UTC(2026, 0, 5, 23, 30, 0)))).toBe('orva-svar-20260106-133000.md');
    expect(defaultReplyFileName(new Date(Date.UTC(2026, 0, 5, 23, 30, 0)), 'txt')).toBe('orva-svar-20260106-133000.txt');
  });
});

describe('saveStatus', () => {
  const t = (key: SaveStatusKey) =>
    ({
      'chat.saveResponseSaving': 'Saving response to ${path}…',
      'chat.saveResponseOk': 'Response saved to ${path}',
      'chat.saveResponseErr': 'Could not save response: ${error}',
    })[key];

  it.each([
    ['pending', 'C:\\a.md', 'Saving response to C:\\a.md…', null],
    ['ok', 'C:\\$&.md', 'Response saved to C:\\$&.md', 6000],
    ['err', 'Not an absolute path on this system: C:\\a.md', 'Could not save response: Not an absolute path on this system: C:\\a.md', 12000],
  ] as const)('%s', (state, value, text, lifetimeMs) => {
    expect(saveStatus(state, value, t)).toEqual({ state, text, lifetimeMs });
  });
});
