// Loads a fresh copy of the page's modules bound to a test transport, so
// each test starts with no database handle and no in-flight state.
import { vi } from 'vitest';
import type { Transport } from '../lib/host/channel';

export async function freshPage(transport: Transport) {
  vi.resetModules();
  const channel = await import('../lib/host/channel');
  channel.setTransport(transport);
  const [db, sqlHost, persistence, audit, lab, credentials] = await Promise.all([
    import('../lib/db'),
    import('../lib/host/sql'),
    import('../lib/persistence'),
    import('../lib/auditService'),
    import('../lib/labTestService'),
    import('../lib/credentials'),
  ]);
  /** Raw access to the same file, as another page or an older build would have it. */
  const raw = () => sqlHost.Database.load('sqlite:ovd.db');
  return { channel, db, raw, persistence, audit, lab, credentials };
}
