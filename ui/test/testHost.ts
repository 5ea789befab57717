// The host the page's tests talk to: the headless harness (the program's
// dispatcher and SQL plug-in over JSON lines), each test host with a fresh
// configuration folder, so a new database. While the harness answers the
// credential commands with "not available in this build", those three go
// to an in-memory stand-in; once the host serves them, the harness answers.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Transport } from '../lib/host/channel';
import { HostHarness } from '../lib/host/testing/harness';
import { createCredentialStandIn, CREDENTIAL_COMMANDS } from './credentialStandIn';

export interface TestHost extends Transport {
  /** Who answers the credential commands. */
  readonly credentials: 'harness' | 'stand-in';
  stop(): Promise<void>;
}

export async function startTestHost(): Promise<TestHost> {
  const configHome = mkdtempSync(join(tmpdir(), 'ovd-page-host-'));
  const harness = await HostHarness.start({ configHome });
  let served = true;
  try {
    await harness.call('get_credential', { key: 'OVD_TEST_PROBE' });
  } catch (e) {
    served = !String(e).startsWith('not available in this build');
  }
  const standIn = served ? null : createCredentialStandIn();
  return {
    credentials: served ? 'harness' : 'stand-in',
    call: (cmd, args) => (standIn && CREDENTIAL_COMMANDS.has(cmd) ? standIn.call(cmd, args) : harness.call(cmd, args)),
    async stop() {
      await harness.stop();
      rmSync(configHome, { recursive: true, force: true });
    },
  };
}

/** A transport that lets a test watch or fail calls before they reach the host. */
export function interceptTransport(
  inner: Transport,
  intercept: (cmd: string, args: Record<string, unknown>) => void | Promise<void>,
): Transport {
  return {
    async call(cmd, args) {
      await intercept(cmd, args);
      return inner.call(cmd, args);
    },
  };
}
