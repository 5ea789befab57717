import { describe, expect, it } from 'vitest';
import { assignFromExcluded, columns, parameterRows, parameters, sql, table, withValues, type ColumnName, type TableName } from './sql';
import { compareDottedVersions } from './version';
import { retentionCutoffs } from './retention';

describe('sql tag', () => {
  it('turns every interpolation into a numbered parameter, never into text', () => {
    const evil = "x'); DROP TABLE messages; --";
    const s = sql`SELECT * FROM settings WHERE key = ${evil} AND value = ${3} OR value = ${null}`;
    expect(s.text).toBe('SELECT * FROM settings WHERE key = $1 AND value = $2 OR value = $3');
    expect(s.params).toEqual([evil, 3, null]);
  });

  it('splices nested statements with their parameters renumbered', () => {
    const inner = sql`user_id = ${'u1'} AND ts > ${'2020'}`;
    const s = sql`SELECT id FROM messages WHERE conv_id = ${'c'} AND ${inner} LIMIT ${5}`;
    expect(s.text).toBe('SELECT id FROM messages WHERE conv_id = $1 AND user_id = $2 AND ts > $3 LIMIT $4');
    expect(s.params).toEqual(['c', 'u1', '2020', 5]);
    // Spliced before any parameter, and twice in a row: each keeps its own values.
    const twice = sql`${inner} OR ${inner}`;
    expect(twice.text).toBe('user_id = $1 AND ts > $2 OR user_id = $3 AND ts > $4');
    expect(twice.params).toEqual(['u1', '2020', 'u1', '2020']);
  });

  it('writes only listed table names into the text', () => {
    expect(sql`DELETE FROM ${table('audit_log')} WHERE user_id = ${'u'}`.text).toBe(
      'DELETE FROM "audit_log" WHERE user_id = $1',
    );
    expect(() => table('sqlite_master; --' as TableName)).toThrow(/unknown table name/);
  });

  it('writes only schema column names into the text, and binds a parameter list value by value', () => {
    const s = sql`INSERT INTO messages (${columns('messages', ['id', 'content'])}) VALUES (${parameters(['m', "x'); --"])})
      ON CONFLICT(id) DO UPDATE SET ${assignFromExcluded('messages', ['content'])} WHERE id <> ${'z'}`;
    expect(s.text).toBe(`INSERT INTO messages ("id", "content") VALUES ($1, $2)
      ON CONFLICT(id) DO UPDATE SET "content" = excluded."content" WHERE id <> $3`);
    expect(s.params).toEqual(['m', "x'); --", 'z']);
    expect(() => columns('messages', ['id', 'name; DROP TABLE messages' as ColumnName<'messages'>])).toThrow(
      /unknown column of messages/,
    );
    expect(() => columns('settings', [])).toThrow(/empty column list/);
    expect(() => sql`SELECT ${parameters([])}`).toThrow(/empty parameter list/);
    expect(() => sql`SELECT ${parameters([Number.POSITIVE_INFINITY])}`).toThrow(/non-finite/);
  });

  it('binds rows of values as one bracketed list each, numbered on from what comes before', () => {
    const s = sql`INSERT INTO settings (key, value) VALUES ${parameterRows([
      ['a', "x'); --"],
      ['b', null],
    ])} ON CONFLICT DO NOTHING RETURNING ${1}`;
    expect(s.text).toBe('INSERT INTO settings (key, value) VALUES ($1, $2), ($3, $4) ON CONFLICT DO NOTHING RETURNING $5');
    expect(s.params).toEqual(['a', "x'); --", 'b', null, 1]);
    expect(() => parameterRows([])).toThrow(/no rows/);
    expect(() => parameterRows([[]])).toThrow(/empty row/);
    expect(() => parameterRows([['a', 'b'], ['c']])).toThrow(/every row takes 2 values/);
    expect(() => sql`VALUES ${parameterRows([[Number.NaN]])}`).toThrow(/non-finite/);
  });

  it('refuses values it cannot bind faithfully and calls that are not tagged templates', () => {
    expect(() => sql`SELECT ${undefined as unknown as string}`).toThrow(/undefined/);
    expect(() => sql`SELECT ${Number.NaN}`).toThrow(/non-finite/);
    expect(() => sql`SELECT ${{} as unknown as string}`).toThrow(/unsupported/);
    const forged = Object.assign(['SELECT 1'], { raw: ['SELECT 1'] }) as unknown as TemplateStringsArray;
    expect(() => sql(forged)).toThrow(/tagged template/);
  });

  it('gives a statement other values with its text unchanged, checked as the tag checks them', () => {
    const s = sql`SELECT ${parameters(['a', 1])} WHERE id = ${'x'}`;
    const again = withValues(s, ['b', 2, "y'); --"]);
    expect(again.text).toBe(s.text);
    expect(again.params).toEqual(['b', 2, "y'); --"]);
    expect(s.params).toEqual(['a', 1, 'x']);
    expect(() => withValues(s, ['b', 2])).toThrow(/takes 3 values, not 2/);
    expect(() => withValues(s, ['b', Number.POSITIVE_INFINITY, 'y'])).toThrow(/non-finite/);
    const forged = Object.freeze({ text: 'DROP TABLE messages', params: [] }) as unknown as typeof s;
    expect(() => withValues(forged, [])).toThrow(/made by sql/);
  });
});

describe('compareDottedVersions', () => {
  it.each([
    ['1.10.0', '1.9.0', 1],
    ['1.2', '1.2.0', 0],
    ['0', '1.2.0', -1],
    ['1.x.3', '1.0.3', 0],
    ['2.0', '1.11.0', 1],
    ['1.11.0', '1.11.0', 0],
    ['1.7.1', '1.8.0', -1],
    ['10', '9.99', 1],
  ])('%s vs %s has sign %d', (a, b, sign) => {
    expect(Math.sign(compareDottedVersions(a, b))).toBe(sign);
  });
});

describe('retentionCutoffs', () => {
  it('gives ISO texts two calendar years and seven days before now', () => {
    const c = retentionCutoffs(new Date('2026-03-15T10:20:30.456Z'));
    expect(c.auditBefore).toBe('2024-03-15T10:20:30.456Z');
    expect(c.outboxBefore).toBe('2026-03-08T10:20:30.456Z');
  });
});
