// The lab's test catalogue in the local database and the history of stored
// runs. The nine built-in definitions (./labContent) are rewritten at every
// database open.
import { getDb } from './db';
import { getCurrentUserId } from './db/currentUser';
import type { DbHandle } from './db/handle';
import { parameterRows, sql } from './db/sql';
import { LAB_TEST_DEFINITIONS } from './labContent';
import type { LabRunSummary, LabTestDefinition } from './labTypes';

export { LAB_TEST_DEFINITIONS } from './labContent';

/**
 * Rewrites the built-in rows and hides rows of the retired "node-script"
 * kind. Statements run one after another; a failure reaches the database open.
 */
export async function seedLabTestDefinitions(db: DbHandle): Promise<void> {
  await db.execute(sql`UPDATE lab_test_definitions SET enabled = 0 WHERE runner = 'node-script'`);
  // One statement for the nine rows, written in table order in one commit.
  const rows = LAB_TEST_DEFINITIONS.map((d) => [
    d.id, d.sortOrder, d.category, d.runner, null, null, d.durationEstimate, d.icon,
    d.en.name, d.nb.name, d.en.summary, d.nb.summary, d.en.details, d.nb.details,
    d.en.whatItMeasures, d.nb.whatItMeasures, d.en.prerequisites, d.nb.prerequisites, 1,
  ]);
  await db.execute(sql`INSERT OR REPLACE INTO lab_test_definitions (
      id, sort_order, category, runner, host_command, script_path_key, duration_estimate, icon,
      name_en, name_nb, summary_en, summary_nb, details_en, details_nb,
      what_it_measures_en, what_it_measures_nb, prerequisites_en, prerequisites_nb, enabled
    ) VALUES ${parameterRows(rows)}`);
}

interface DefinitionRow {
  id: string;
  sort_order: number | null;
  category: string;
  runner: string;
  duration_estimate: string | null;
  icon: string | null;
  name_en: string;
  name_nb: string;
  summary_en: string;
  summary_nb: string;
  details_en: string;
  details_nb: string;
  what_it_measures_en: string | null;
  what_it_measures_nb: string | null;
  prerequisites_en: string | null;
  prerequisites_nb: string | null;
  enabled: number | null;
}

/** The enabled definitions in `language` ("nb", else English), by `sort_order`. */
export async function getLabTests(language: string): Promise<LabTestDefinition[]> {
  const db = await getDb();
  const rows = await db.select<DefinitionRow>(sql`SELECT id, sort_order, category, runner, duration_estimate, icon,
      name_en, name_nb, summary_en, summary_nb, details_en, details_nb,
      what_it_measures_en, what_it_measures_nb, prerequisites_en, prerequisites_nb, enabled
    FROM lab_test_definitions WHERE enabled = 1 ORDER BY sort_order`);
  const nb = language === 'nb';
  return rows.map((r) => ({
    id: r.id,
    sortOrder: r.sort_order ?? 0,
    category: r.category,
    runner: r.runner,
    durationEstimate: r.duration_estimate,
    icon: r.icon ?? 'flask-conical',
    name: nb ? r.name_nb : r.name_en,
    summary: nb ? r.summary_nb : r.summary_en,
    details: nb ? r.details_nb : r.details_en,
    whatItMeasures: nb ? r.what_it_measures_nb : r.what_it_measures_en,
    prerequisites: nb ? r.prerequisites_nb : r.prerequisites_en,
    enabled: r.enabled === 1,
  }));
}

const PREVIEW_LENGTH = 120;

/** A stored run's summary; a `result_json` that does not parse or lacks members keeps the defaults. */
export function summariseRun(row: { id: string; test_type: string; run_at: string; result_json: string }): LabRunSummary {
  const summary: LabRunSummary = {
    id: row.id,
    testType: row.test_type,
    runAt: row.run_at,
    ok: true,
    durationMs: null,
    preview: String(row.result_json ?? '').slice(0, PREVIEW_LENGTH),
  };
  let parsed: unknown;
  try {
    parsed = JSON.parse(row.result_json);
  } catch {
    return summary;
  }
  if (typeof parsed === 'object' && parsed !== null) {
    const p = parsed as { ok?: unknown; durationMs?: unknown; output?: unknown };
    if (typeof p.ok === 'boolean') summary.ok = p.ok;
    if (typeof p.durationMs === 'number') summary.durationMs = p.durationMs;
    if (typeof p.output === 'string') summary.preview = p.output.slice(0, PREVIEW_LENGTH);
  }
  return summary;
}

/** The signed-in user's newest runs of one test, newest first; empty when nobody is signed in. */
export async function listRecentRuns(testId: string, limit = 10): Promise<LabRunSummary[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<{ id: string; test_type: string; run_at: string; result_json: string }>(
    sql`SELECT id, test_type, run_at, result_json FROM lab_results
        WHERE user_id = ${userId} AND test_type = ${testId} ORDER BY run_at DESC LIMIT ${limit}`,
  );
  return rows.map(summariseRun);
}
