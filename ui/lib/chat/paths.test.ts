import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentPathPlatform } from '../platform';
import {
  extractLocalPaths,
  extractWindowsPath,
  extractWindowsPaths,
  notAbsolutePathError,
  pastedTextWithout,
  pathFileName,
} from './paths';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('Windows paths in text', () => {
  it.each<[string, string, string[]]>([
    ['a folder with a trailing backslash', 'save it to C:\\Users\\kari\\Docs\\ please', ['C:\\Users\\kari\\Docs']],
    ['forward slashes and a lower-case drive', 'see d:/work/notes.md', ['d:/work/notes.md']],
    ['quotes and a full stop around it', 'write to "C:\\Temp\\out.md".', ['C:\\Temp\\out.md']],
    ['a drive root keeps its backslash', 'put it in E:\\', ['E:\\']],
    ['trailing sentence punctuation', 'files C:\\a\\b.txt, C:\\a\\c.txt; done', ['C:\\a\\b.txt', 'C:\\a\\c.txt']],
    ['each path once, in order', 'C:\\b.txt then C:\\a.txt then C:\\b.txt', ['C:\\b.txt', 'C:\\a.txt']],
    ['stops at <, >, | and *', 'C:\\a\\b<c C:\\d|e', ['C:\\a\\b', 'C:\\d']],
    ['a web address is no drive path', 'read https://example.com/x.md first', []],
    ['a drive letter inside a word is no drive path', 'mix:\\thing', []],
    ['no path at all', 'just words: here / there', []],
  ])('%s', (_what, text, expected) => {
    expect(extractWindowsPaths(text)).toEqual(expected);
    expect(extractWindowsPath(text)).toBe(expected[0] ?? null);
  });
});

describe('paths on a POSIX system', () => {
  it.each<[string, string, string[]]>([
    ['an absolute path', 'save to /home/kari/notes/', ['/home/kari/notes']],
    ['after a quote, with a full stop', 'write to "/tmp/out.md".', ['/tmp/out.md']],
    ['at the very start', '/var/tmp/a.txt is the file', ['/var/tmp/a.txt']],
    ['drive and POSIX paths in order of appearance', 'C:\\x.txt and /tmp/y.txt', ['C:\\x.txt', '/tmp/y.txt']],
    ['a slash inside a word is no path', 'and/or 24/7 https://example.com/a', []],
    ['too short to be a path', 'a / b /x', []],
  ])('%s', (_what, text, expected) => {
    expect(extractLocalPaths(text, 'posix')).toEqual(expected);
  });

  it('finds only drive paths on Windows', () => {
    expect(extractLocalPaths('C:\\x.txt and /tmp/y.txt', 'windows')).toEqual(['C:\\x.txt']);
  });

  it.each([
    ['/tmp/out.md', 'posix', null],
    ['C:\\out.md', 'posix', 'Not an absolute path on this system: C:\\out.md'],
    ['C:\\out.md', 'windows', null],
    ['C:/out.md', 'windows', null],
  ] as const)('%s on %s', (path, platform, expected) => {
    expect(notAbsolutePathError(path, platform)).toBe(expected);
  });

  it('takes the platform from the web view', () => {
    vi.stubGlobal('navigator', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/126.0' });
    expect(currentPathPlatform()).toBe('windows');
    vi.stubGlobal('navigator', { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)' });
    expect(currentPathPlatform()).toBe('posix');
  });
});

describe('pasted paths', () => {
  it.each([
    ['C:\\Users\\kari\\plan.txt', 'plan.txt'],
    ['/home/kari/plan.txt', 'plan.txt'],
    ['E:\\', 'E:\\'],
  ])('names the file of %s %s', (path, expected) => {
    expect(pathFileName(path)).toBe(expected);
  });

  it('leaves the rest of the text with its spaces collapsed', () => {
    const text = 'Compare  "C:\\a\\one.txt"\n and   C:\\b\\two.txt  please';
    expect(pastedTextWithout(text, ['C:\\a\\one.txt', 'C:\\b\\two.txt'])).toBe('Compare and please');
    // A path that could not be read is not passed, so it stays.
    expect(pastedTextWithout(text, ['C:\\b\\two.txt'])).toBe('Compare "C:\\a\\one.txt" and please');
  });
});
