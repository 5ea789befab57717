// The cache of the model catalogue, shared by every user of the machine.
import { getDb } from '../db';
import { sql } from '../db/sql';
import { nowIso } from './scope';

export interface ModelRow {
  id: string;
  name: string;
  provider: string;
  provider_key: string;
  input_price_per_1k: number;
  output_price_per_1k: number;
  available: number;
  updated_at: string;
  user_id: string | null;
  categories: string | null;
}

export interface CachedModel {
  id: string;
  name: string;
  provider: string;
  providerKey: string;
  inputPricePer1k: number;
  outputPricePer1k: number;
  available: boolean;
}

/** By provider, then name. */
export async function loadModels(): Promise<ModelRow[]> {
  const db = await getDb();
  return db.select<ModelRow>(sql`SELECT id, name, provider, provider_key, input_price_per_1k, output_price_per_1k,
      available, updated_at, user_id, categories FROM models ORDER BY provider, name`);
}

/** One timestamp for the batch; rows not in the list stay. */
export async function saveModels(models: readonly CachedModel[]): Promise<void> {
  const db = await getDb();
  const updatedAt = nowIso();
  for (const m of models) {
    await db.execute(sql`INSERT OR REPLACE INTO models
        (id, name, provider, provider_key, input_price_per_1k, output_price_per_1k, available, updated_at)
        VALUES (${m.id}, ${m.name}, ${m.provider}, ${m.providerKey}, ${m.inputPricePer1k}, ${m.outputPricePer1k},
                ${m.available === true ? 1 : 0}, ${updatedAt})`);
  }
}

/** The newest `updated_at`, or null when the cache is empty. */
export async function getModelsLastUpdated(): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ last: string | null }>(sql`SELECT MAX(updated_at) AS last FROM models`);
  return rows[0]?.last ?? null;
}
