import { describe, expect, it } from 'vitest';
import { applyDesignTokens, DESIGN_TOKEN_NAME } from './designTokens';

function target() {
  const set = new Map<string, string>();
  return { set, style: { setProperty: (name: string, value: string) => void set.set(name, value) } };
}

describe('applyDesignTokens', () => {
  it('sets only well-named tokens with a text value, as --color- properties', () => {
    const t = target();
    applyDesignTokens(
      {
        'orva-accent': '#ff0000',
        'orva-dark-bg': '#000001',
        'brand-x': '#123456',
        'orva-A': '#123456',
        'orva-a-b-c-d': '#123456',
        'orva-warning': '',
        'orva-danger': 7,
        'orva-success': null,
      },
      t,
    );
    expect([...t.set]).toEqual([
      ['--color-orva-accent', '#ff0000'],
      ['--color-orva-dark-bg', '#000001'],
    ]);
  });

  it.each([
    ['orva-accent', true],
    ['orva-accent2', true],
    ['orva-a-b-c', true],
    ['orva-a-b-c-d', false],
    ['orva', false],
    ['orva-', false],
    ['orva-Accent', false],
    ['orva_accent', false],
    ['xorva-accent', false],
    ['orva-accent;color:red', false],
  ])('the name %s matches: %s', (name, ok) => {
    expect(DESIGN_TOKEN_NAME.test(name)).toBe(ok);
  });

  it('passes a value unchanged: setProperty cannot add a declaration', () => {
    const t = target();
    applyDesignTokens({ 'orva-accent': 'red; background: url(x)' }, t);
    expect(t.set.get('--color-orva-accent')).toBe('red; background: url(x)');
  });
});
