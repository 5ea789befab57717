// Analytics events of the signed-in user.
import { sql } from '../db/sql';
import { scoped } from './scope';

const DAY_MS = 86_400_000;

export interface AnalyticsEvent {
  id: string;
  eventType: string;
  tokensSaved: number;
  costSaved: number;
  compressionRatio: number;
  model: string | null;
  ts: string;
}

/** A plain insert. */
export async function saveAnalyticsEvent(e: AnalyticsEvent): Promise<void> {
  const s = await scoped();
  if (!s) return;
  await s.db.execute(sql`INSERT INTO analytics_events
      (id, event_type, tokens_saved, cost_saved, compression_ratio, model, ts, user_id)
      VALUES (${e.id}, ${e.eventType}, ${e.tokensSaved}, ${e.costSaved}, ${e.compressionRatio}, ${e.model ?? null},
              ${e.ts}, ${s.userId})`);
}

export interface AnalyticsEventRow {
  event_type: string;
  tokens_saved: number;
  cost_saved: number;
  compression_ratio: number;
  model: string | null;
  ts: string;
}

/** Events later than `days` × 24 h before now, oldest first. */
export async function getAnalyticsEvents(days = 30): Promise<AnalyticsEventRow[]> {
  const s = await scoped();
  if (!s) return [];
  const since = new Date(Date.now() - days * DAY_MS).toISOString();
  return s.db.select<AnalyticsEventRow>(sql`SELECT event_type, tokens_saved, cost_saved, compression_ratio, model, ts
      FROM analytics_events WHERE user_id = ${s.userId} AND ts > ${since} ORDER BY ts ASC`);
}
