// For the tests of the views that save exports: the audit rows the saves
// left, and a host command held back until the test lets it through.
import { setTransport, type Transport } from '../lib/host/channel';
import type { Database } from '../lib/host/sql';
import { interceptTransport } from './testHost';

export interface AuditRow {
  user_id: string;
  category: string;
  action: string;
  details: string | null;
}

/** The audit rows as stored, oldest first. */
export function auditRows(db: Database): Promise<AuditRow[]> {
  return db.select<AuditRow>('SELECT user_id, category, action, details FROM audit_log ORDER BY ts, rowid');
}

export interface HeldCommand {
  /** Resolves once the page has made the call. */
  readonly reached: Promise<void>;
  /** Lets the held call go on to the host. */
  release(): void;
  /** The page's transport back to the host itself. */
  restore(): void;
}

/**
 * Holds the page's next call of `cmd` before it reaches the host (so the
 * view's busy or loading state can be seen); every other call goes through.
 */
export function holdCommand(host: Transport, cmd: string): HeldCommand {
  let reached!: () => void;
  let release!: () => void;
  const reachedPromise = new Promise<void>((r) => (reached = r));
  const released = new Promise<void>((r) => (release = r));
  let held = false;
  setTransport(
    interceptTransport(host, async (called) => {
      if (called !== cmd || held) return;
      held = true;
      reached();
      await released;
    }),
  );
  return { reached: reachedPromise, release, restore: () => setTransport(host) };
}
