// Loads a fresh copy of the page's modules bound to a test transport, so
// each test starts with no database handle and no in-flight state.
import { vi } from 'vitest';
import type { Transport } from '../lib/host/channel';

export async function freshPage(transport: Transport) {
  vi.resetModules();
  const channel = await import('../lib/host/channel');
  channel.setTransport(transport);
  const [commands, db, sqlHost, persistence, audit, lab, credentials, startup] = await Promise.all([
    import('../lib/host/commands'),
    import('../lib/db'),
    import('../lib/host/sql'),
    import('../lib/persistence'),
    import('../lib/auditService'),
    import('../lib/labTestService'),
    import('../lib/credentials'),
    import('../lib/startup/openDatabase'),
  ]);
  /** Raw access to the same file, as another page or an older build would have it. */
  const raw = () => sqlHost.Database.load('sqlite:ovd.db');
  /** The credential store as the credential commands answer it. */
  const keyring = {
    get: (key: string) => commands.invoke('get_credential', { key }),
    set: (key: string, value: string) => commands.invoke('store_credential', { key, value }),
    delete: (key: string) => commands.invoke('delete_credential', { key }),
  };
  return { channel, commands, db, raw, keyring, persistence, audit, lab, credentials, startup };
}
