import { describe, expect, it } from 'vitest';
import { firstReleaseNoteLine, isNewerVersion } from './updateCheck';

describe('isNewerVersion', () => {
  it.each([
    ['1.53.109', '1.53.110', true],
    ['1.53.109', '1.53.109', false],
    ['1.53.109', '1.52.999', false],
    ['1.53.109', '1.54.0-beta', true],
    ['1.53.109', '1.x', false],
    ['1.53.109', '2', true],
    ['1.53', '1.53.0', false],
    ['1.53', '1.53.0.1', true],
    ['1.53.109', '', false],
    ['x.1', '9.9', false],
    ['1.10', '1.9', false],
  ])('%s → %s: %s', (current, latest, newer) => {
    expect(isNewerVersion(current, latest)).toBe(newer);
  });
});

describe('firstReleaseNoteLine', () => {
  it.each([
    ['# 1.54\n\n- Faster start\n- Other', 'Faster start'],
    ['## Heading\n*   Starred item', 'Starred item'],
    ['  Plain first line  \nsecond', 'Plain first line'],
    ['# only\n#headings\n\n', ''],
    ['', ''],
    ['-', ''],
  ])('%j → %j', (notes, line) => {
    expect(firstReleaseNoteLine(notes)).toBe(line);
  });
});
