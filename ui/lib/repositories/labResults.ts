// Stored lab runs of the signed-in user.
import { sql } from '../db/sql';
import { scoped } from './scope';

export interface LabResultRow {
  id: string;
  test_type: string;
  run_at: string;
  result_json: string;
  user_id: string;
}

/** Newest run first, as stored. */
export async function loadLabResults(): Promise<LabResultRow[]> {
  const s = await scoped();
  if (!s) return [];
  return s.db.select<LabResultRow>(sql`SELECT id, test_type, run_at, result_json, user_id
      FROM lab_results WHERE user_id = ${s.userId} ORDER BY run_at DESC`);
}

/** A plain insert. */
export async function saveLabResult(r: { id: string; testType: string; runAt: string; resultJson: string }): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`INSERT INTO lab_results (id, test_type, run_at, result_json, user_id)
      VALUES (${r.id}, ${r.testType}, ${r.runAt}, ${r.resultJson}, ${s.userId})`);
}
