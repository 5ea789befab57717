// The user's model preferences on the stand-in's account server: reading
// either spelling, the write that sends only what is set (never the last
// use), the warnings, and a touch that sets the last use.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Standin, type Answer } from '../../tests/e2e/lib/standin.mjs';
import { signedInCataloguePage, type CataloguePage } from '../test/cataloguePage';
import { captureConsole, type ConsoleLine } from '../test/consoleLines';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost, type TestHost } from '../test/testHost';

const PREFS = 'GET account /api/me/model-preferences';
const PUT = 'PUT account /api/me/model-preferences';
const TOUCH = 'POST account /api/me/model-preferences/touch';

let standin: Standin;
let host: TestHost;
let page: CataloguePage;
let lines: ConsoleLine[];

beforeAll(async () => {
  standin = await Standin.start();
});
afterAll(async () => {
  await standin?.stop();
});
beforeEach(async () => {
  await standin.reset();
  host = await startTestHost({ env: standin.env() });
  installMemoryStorage();
  page = await signedInCataloguePage(host, standin);
  lines = captureConsole();
});
afterEach(async () => {
  vi.restoreAllMocks();
  await standin.reset();
  await host.stop();
});

const warnings = () => lines.filter((l) => l.level === 'warn').map((l) => l.text);

describe('loadModelPreferences', () => {
  it('reads snake_case and camelCase entries, exact booleans, and drops entries without an id', async () => {
    await standin.script(PREFS, {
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
    expect(await page.prefs.loadModelPreferences()).toEqual([
      { modelId: 'a', isHidden: true, isFavorite: false, sortOrder: 3, lastUsedUtc: '2026-05-01T10:00:00Z' },
      { modelId: 'b', isHidden: false, isFavorite: true, sortOrder: null, lastUsedUtc: null },
    ]);
    const [request] = await standin.requests(PREFS);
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
    await standin.script(PREFS, answer);
    expect(await page.prefs.loadModelPreferences()).toEqual([]);
    const w = warnings();
    if (warning) expect(w.some((t) => t.startsWith(warning))).toBe(true);
    else expect(w).toEqual([]);
  });
});

describe('saveModelPreferences', () => {
  it('sends only the members that are set, never the last use, for entries with an id', async () => {
    await page.prefs.saveModelPreferences([
      { modelId: 'a', isHidden: true, isFavorite: false, sortOrder: null, lastUsedUtc: '2026-05-01T10:00:00Z' },
      { modelId: 'b', isHidden: false, isFavorite: true, sortOrder: 2, lastUsedUtc: null },
      { modelId: '', isHidden: true, isFavorite: true, sortOrder: 1, lastUsedUtc: null },
    ]);
    const [put] = await standin.requests(PUT);
    expect(put?.headers['content-type']).toBe('application/json');
    expect(put?.json).toEqual({
      app: 'ovd',
      preferences: [
        { model_id: 'a', is_hidden: true, is_favorite: false },
        { model_id: 'b', is_hidden: false, is_favorite: true, sort_order: 2 },
      ],
    });
    expect((await standin.state()).catalogue.preferences.map((p) => [p.model_id, p.last_used_utc])).toEqual([
      ['a', null],
      ['b', null],
    ]);
  });

  it.each<[Answer, string]>([
    [{ status: 404 }, '[modelPreferences] PUT 404 — VM1 endpoint not deployed yet'],
    [{ status: 422 }, '[modelPreferences] PUT returned 422'],
    [{ drop: true }, '[modelPreferences] PUT failed:'],
  ])('warns once for %j and does not retry', async (answer, warning) => {
    await standin.script(PUT, answer);
    await page.prefs.saveModelPreferences([{ modelId: 'a', isHidden: true, isFavorite: false, sortOrder: null, lastUsedUtc: null }]);
    expect(warnings().filter((w) => w.startsWith(warning))).toHaveLength(1);
    expect(await standin.requests(PUT)).toHaveLength(1);
  });
});

describe('touchModel', () => {
  it('records a use that the next load reads back', async () => {
    await page.prefs.touchModel('gpt-4o');
    const [touch] = await standin.requests(TOUCH);
    expect(touch?.json).toEqual({ app: 'ovd', model_id: 'gpt-4o' });
    const [loaded] = await page.prefs.loadModelPreferences();
    expect(loaded?.modelId).toBe('gpt-4o');
    expect(Date.now() - Date.parse(loaded!.lastUsedUtc!)).toBeLessThan(60_000);
  });

  it.each<[Answer, string[]]>([
    [{ status: 404 }, []],
    [{ drop: true }, []],
    [{ status: 500 }, ['[modelPreferences] touch returned 500']],
  ])('after %j warns %j', async (answer, expected) => {
    await standin.script(TOUCH, answer);
    await page.prefs.touchModel('gpt-4o');
    expect(warnings()).toEqual(expected);
  });
});
