import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../test/memoryStorage';
import { appendTraceLine, loadTrace, saveTrace, SIGNIN_TRACE_KEY, traceLine } from './signInTrace';

describe('the sign-in trace', () => {
  it('stamps a line with the UTC time to the millisecond', () => {
    expect(traceLine(new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)), 'login() resolved')).toBe('[03:04:05.006] login() resolved');
  });

  it('keeps the newest 40 lines and survives a restart through storage', () => {
    const storage = new MemoryStorage();
    let lines: string[] = [];
    for (let i = 1; i <= 45; i++) lines = appendTraceLine(lines, `line ${i}`);
    expect(lines).toHaveLength(40);
    expect(lines[0]).toBe('line 6');
    saveTrace(lines, storage);
    expect(JSON.parse(storage.getItem(SIGNIN_TRACE_KEY)!)).toEqual(lines);
    expect(loadTrace(storage)).toEqual(lines);
    saveTrace([], storage);
    expect(storage.getItem(SIGNIN_TRACE_KEY)).toBeNull();
  });

  it.each([
    ['nothing stored', null, []],
    ['broken JSON', '[', []],
    ['not a list', '{"a":1}', []],
    ['a list with other things', '["a", 2, null, "b"]', ['a', 'b']],
  ])('restores %s as %j', (_what, text, lines) => {
    const storage = new MemoryStorage();
    if (text !== null) storage.setItem(SIGNIN_TRACE_KEY, text);
    expect(loadTrace(storage)).toEqual(lines);
  });

  it('ignores a storage that refuses writes', () => {
    const failing = { setItem: () => { throw new Error('quota'); }, removeItem: () => { throw new Error('quota'); } };
    expect(() => saveTrace(['a'], failing)).not.toThrow();
  });
});
