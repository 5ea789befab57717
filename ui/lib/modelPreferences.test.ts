// The user's model preferences on the stand-in's account server: reading
// either spelling, the write that sends only what is set (never the last
// use), the warnings, and a touch that sets the last use.
import { describe, expect, it } from 'vitest';
import { type Answer } from '../../tests/e2e/lib/standin.mjs';
import { useCatalogueServices } from '../test/cataloguePage';

const PREFS = 'GET account /api/me/model-preferences';
const PUT = 'PUT account /api/me/model-preferences';
const TOUCH = 'POST account /api/me/model-preferences/touch';


const s = useCatalogueServices();

const warnings = () => s.warnings();

describe('loadModelPreferences', () => {
  it('reads snake_case and camelCase entries, exact booleans, and drops entries without an id', async () => {
    await s.standin.script(PREFS, {
      json: {
        preferences: [
          { model_id: 'a', is_hidden: true, is_favorite: 'yes', sort_order: 3, last_used_utc: '2026-05-01T10:00:00Z' },
          { modelId: 'b', isFavorite: true, sortOrder: '4', lastUsedUtc: 5 },
          { model_id: '' },
          { is_hidden: true },
          'c',
        ],
      },
    });
    expect(await s.page.prefs.loadModelPreferences()).toEqual([
      { modelId: 'a', isHidden: true, isFavorite: false, sortOrder: 3, lastUsedUtc: '2026-05-01T10:00:00Z' },
      { modelId: 'b', isHidden: false, isFavorite: true, sortOrder: null, lastUsedUtc: null },
    ]);
    const [request] = await s.standin.requests(PREFS);
    expect(request?.query).toBe('app=ovd');
    expect(request?.headers.authorization).toMatch(/^Bearer /);
  });

  it.each<[string, Answer, string | null]>([
    ['a 404', { status: 404 }, null],
    ['a 500', { status: 500 }, '[modelPreferences] load returned 500'],
    ['a dropped connection', { drop: true }, '[modelPreferences] load network error:'],
    ['a body that is not JSON', { body: 'x' }, null],
    ['a body without a list', { json: { preferences: {} } }, null],
  ])('is an empty list after %s', async (_, answer, warning) => {
    await s.standin.script(PREFS, answer);
    expect(await s.page.prefs.loadModelPreferences()).toEqual([]);
    const w = warnings();
    if (warning) expect(w.some((t) => t.startsWith(warning))).toBe(true);
    else expect(w).toEqual([]);
  });
});

describe('saveModelPreferences', () => {
  it('sends only the members that are set, never the last use, for entries with an id', async () => {
    await s.page.prefs.saveModelPreferences([
      { modelId: 'a', isHidden: true, isFavorite: false, sortOrder: null, lastUsedUtc: '2026-05-01T10:00:00Z' },
      { modelId: 'b', isHidden: false, isFavorite: true, sortOrder: 2, lastUsedUtc: null },
      { modelId: '', isHidden: true, isFavorite: true, sortOrder: 1, lastUsedUtc: null },
    ]);
    const [put] = await s.standin.requests(PUT);
    expect(put?.headers['content-type']).toBe('application/json');
    expect(put?.json).toEqual({
      app: 'ovd',
      preferences: [
        { model_id: 'a', is_hidden: true, is_favorite: false },
        { model_id: 'b', is_hidden: false, is_favorite: true, sort_order: 2 },
      ],
    });
    expect((await s.standin.state()).catalogue.preferences.map((p) => [p.model_id, p.last_used_utc])).toEqual([
      ['a', null],
      ['b', null],
    ]);
  });

  it.each<[Answer, string]>([
    [{ status: 404 }, '[modelPreferences] PUT 404 — VM1 endpoint not deployed yet'],
    [{ status: 422 }, '[modelPreferences] PUT returned 422'],
    [{ drop: true }, '[modelPreferences] PUT failed:'],
  ])('warns once for %j and does not retry', async (answer, warning) => {
    await s.standin.script(PUT, answer);
    await s.page.prefs.saveModelPreferences([{ modelId: 'a', isHidden: true, isFavorite: false, sortOrder: null, lastUsedUtc: null }]);
    expect(warnings().filter((w) => w.startsWith(warning))).toHaveLength(1);
    expect(await s.standin.requests(PUT)).toHaveLength(1);
  });
});

describe('touchModel', () => {
  it('records a use that the next load reads back', async () => {
    await s.page.prefs.touchModel('gpt-4o');
    const [touch] = await s.standin.requests(TOUCH);
    expect(touch?.json).toEqual({ app: 'ovd', model_id: 'gpt-4o' });
    const [loaded] = await s.page.prefs.loadModelPreferences();
    expect(loaded?.modelId).toBe('gpt-4o');
    expect(Date.now() - Date.parse(loaded!.lastUsedUtc!)).toBeLessThan(60_000);
  });

  it.each<[Answer, string[]]>([
    [{ status: 404 }, []],
    [{ drop: true }, []],
    [{ status: 500 }, ['[modelPreferences] touch returned 500']],
  ])('after %j warns %j', async (answer, expected) => {
    await s.standin.script(TOUCH, answer);
    await s.page.prefs.touchModel('gpt-4o');
    expect(warnings()).toEqual(expected);
  });
});
