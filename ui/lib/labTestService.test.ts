// The lab catalogue rewritten at every open, and the run history.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../test/testHost';
import { freshPage } from '../test/page';
import { LAB_TEST_DEFINITIONS, summariseRun } from './labTestService';

let host: TestHost;

beforeEach(async () => {
  host = await startTestHost();
});
afterEach(() => host.stop());

const EXPECTED_ORDER_HEAD = [
  'compression-savings',
  'o1-token-bounded',
  'memory-bounds-proof',
  'first-turn-billing',
  'ab-cost-savings',
  'trelm-health-check',
  'cross-session-isolation',
];

describe('seedLabTestDefinitions', () => {
  it('restores edited built-in rows, hides node-script rows and keeps other rows', async () => {
    await (await freshPage(host)).startup.openDatabase();
    const raw = await (await freshPage(host)).raw();
    await raw.execute("UPDATE lab_test_definitions SET enabled = 0, name_en = 'edited' WHERE id = 'token-estimate'");
    const insert = `INSERT INTO lab_test_definitions (id, sort_order, category, runner, name_en, name_nb, summary_en,
        summary_nb, details_en, details_nb, enabled) VALUES ($1, $2, 'health', $3, 'n', 'n', 's', 's', 'd', 'd', 1)`;
    await raw.execute(insert, ['legacy-script', 50, 'node-script']);
    await raw.execute(insert, ['custom-probe', 500, 'http-probe']);

    const page = await freshPage(host);
    await page.startup.openDatabase();
    const en = await page.lab.getLabTests('en');
    expect(en.map((d) => d.id).slice(0, 7)).toEqual(EXPECTED_ORDER_HEAD);
    expect(new Set(en.map((d) => d.id).slice(7, 9))).toEqual(new Set(['recall-accuracy', 'token-estimate']));
    expect(en.map((d) => d.id).slice(9)).toEqual(['custom-probe']);
    expect(en.find((d) => d.id === 'token-estimate')).toMatchObject({
      name: 'Token & cost estimate',
      enabled: true,
      runner: 'token-estimate',
      durationEstimate: 'instant',
      icon: 'sliders-horizontal',
    });
    const legacy = await (await page.raw()).select("SELECT enabled FROM lab_test_definitions WHERE id = 'legacy-script'");
    expect(legacy).toEqual([{ enabled: 0 }]);
    const nulls = await (await page.raw()).select(
      'SELECT COUNT(*) AS n FROM lab_test_definitions WHERE host_command IS NULL AND script_path_key IS NULL',
    );
    expect(nulls).toEqual([{ n: 11 }]);
  });

  it('gives Norwegian texts for nb and English for every other language', async () => {
    const page = await freshPage(host);
    await page.startup.openDatabase();
    const nb = await page.lab.getLabTests('nb');
    const fr = await page.lab.getLabTests('fr');
    const first = LAB_TEST_DEFINITIONS[0]!;
    expect(nb[0]).toMatchObject({ id: first.id, name: first.nb.name, summary: first.nb.summary, details: first.nb.details });
    expect(fr[0]).toMatchObject({ name: first.en.name, whatItMeasures: first.en.whatItMeasures, prerequisites: first.en.prerequisites });
  });
});

describe('the built-in table', () => {
  it('holds the nine definitions with complete texts in both languages', () => {
    expect(LAB_TEST_DEFINITIONS.map((d) => [d.id, d.sortOrder, d.runner])).toEqual([
      ['compression-savings', 100, 'in-app'],
      ['o1-token-bounded', 200, 'in-app'],
      ['memory-bounds-proof', 220, 'in-app'],
      ['ab-cost-savings', 270, 'in-app'],
      ['first-turn-billing', 250, 'in-app'],
      ['cross-session-isolation', 350, 'in-app'],
      ['recall-accuracy', 400, 'in-app'],
      ['trelm-health-check', 300, 'http-probe'],
      ['token-estimate', 400, 'token-estimate'],
    ]);
    for (const d of LAB_TEST_DEFINITIONS) {
      for (const texts of [d.en, d.nb]) {
        for (const text of Object.values(texts)) expect(text.length).toBeGreaterThan(0);
      }
      expect(d.en.whatItMeasures.split(' · ').length).toBe(d.nb.whatItMeasures.split(' · ').length);
      expect(d.en.prerequisites.split(' · ').length).toBe(d.nb.prerequisites.split(' · ').length);
    }
  });
});

describe('run history', () => {
  it.each([
    [JSON.stringify({ ok: false, durationMs: 1234, output: 'o'.repeat(200) }), { ok: false, durationMs: 1234, preview: 'o'.repeat(120) }],
    ['not json '.repeat(20), { ok: true, durationMs: null, preview: 'not json '.repeat(20).slice(0, 120) }],
    [JSON.stringify({ ok: 'yes', output: 7 }), { ok: true, durationMs: null, preview: JSON.stringify({ ok: 'yes', output: 7 }) }],
  ])('summarises %s', (resultJson, expected) => {
    expect(summariseRun({ id: 'r', test_type: 't', run_at: 'x', result_json: resultJson })).toEqual({
      id: 'r',
      testType: 't',
      runAt: 'x',
      ...expected,
    });
  });

  it("lists the signed-in user's newest runs of one test, ten by default", async () => {
    const page = await freshPage(host);
    await page.db.getDb();
    expect(await page.lab.listRecentRuns('token-estimate')).toEqual([]);
    const raw = await page.raw();
    await raw.execute("UPDATE settings SET value = 'alice' WHERE key = 'USER_ID'");
    expect(await page.lab.listRecentRuns('token-estimate')).toEqual([]);
    for (let i = 0; i < 12; i++) {
      await raw.execute(
        "INSERT INTO lab_results (id, test_type, run_at, result_json, user_id) VALUES ($1, 'token-estimate', $2, '{}', 'alice')",
        [`r${i}`, new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString()],
      );
    }
    await raw.execute(
      "INSERT INTO lab_results (id, test_type, run_at, result_json, user_id) VALUES ('bob', 'token-estimate', '2027-01-01T00:00:00.000Z', '{}', 'bob')",
    );
    await raw.execute(
      "INSERT INTO lab_results (id, test_type, run_at, result_json, user_id) VALUES ('other', 'recall-accuracy', '2027-01-01T00:00:00.000Z', '{}', 'alice')",
    );
    const runs = await page.lab.listRecentRuns('token-estimate');
    expect(runs.map((r) => r.id)).toEqual(['r11', 'r10', 'r9', 'r8', 'r7', 'r6', 'r5', 'r4', 'r3', 'r2']);
    expect((await page.lab.listRecentRuns('token-estimate', 5)).length).toBe(5);
  });
});
