// The recall keywords of a stored answer as the reports and logs list them.
import { parseKeywordList } from './persistence';

/** The stored list as the repository reads it (JSON array or older comma list), each trimmed, empty ones dropped. */
export function recallKeywordLabels(stored: string | null | undefined): string[] {
  return (parseKeywordList(stored) ?? []).map((k) => k.trim()).filter((k) => k !== '');
}
