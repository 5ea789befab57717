// The host the page's tests talk to: the headless harness (the program's
// dispatcher and plug-ins over JSON lines, credentials in the test build's
// in-memory store), each test host with a fresh configuration folder, so a
// new database.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Transport } from '../lib/host/channel';
import { HostHarness } from '../lib/host/testing/harness';

export interface TestHost extends Transport {
  /** A transport whose calls come from the window with this label ("main" is this host's own). */
  window(label: string): Transport;
  stop(): Promise<void>;
}

/** env: the test build's hooks for the harness (the stand-in's `env()`, a fake browser's). */
export async function startTestHost(options: { env?: Record<string, string> } = {}): Promise<TestHost> {
  const configHome = mkdtempSync(join(tmpdir(), 'ovd-page-host-'));
  const harness = await HostHarness.start({ configHome, env: options.env });
  return {
    call: (cmd, args) => harness.call(cmd, args),
    window: (label) => harness.window(label),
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
