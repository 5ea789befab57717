// The host the page's tests talk to. The real one: the headless harness
// (the program's dispatcher and plug-ins over JSON lines) through its test
// transport in lib/host/testing/harness.ts. Until that module is part of
// this tree, a stand-in (hostStandIn.ts) answers the same commands.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Transport } from '../lib/host/channel';
import { createHostStandIn } from './hostStandIn';

export interface TestHost extends Transport {
  /** Which host answers: the harness, or the stand-in while the harness is not in this tree. */
  readonly kind: 'harness' | 'stand-in';
  stop(): Promise<void>;
}

interface HarnessModule {
  HostHarness: { start(o: { configHome: string }): Promise<Transport & { stop(): Promise<void> }> };
}

const harnessModule = fileURLToPath(new URL('../lib/host/testing/harness.ts', import.meta.url));

/** A fresh host with an empty configuration folder (so a new database and an empty credential store). */
export async function startTestHost(): Promise<TestHost> {
  if (existsSync(harnessModule)) {
    const { HostHarness } = (await import(/* @vite-ignore */ harnessModule)) as HarnessModule;
    const configHome = mkdtempSync(join(tmpdir(), 'ovd-page-host-'));
    const h = await HostHarness.start({ configHome });
    return {
      kind: 'harness',
      call: (cmd, args) => h.call(cmd, args),
      async stop() {
        await h.stop();
        rmSync(configHome, { recursive: true, force: true });
      },
    };
  }
  const s = createHostStandIn();
  return {
    kind: 'stand-in',
    call: (cmd, args) => s.call(cmd, args),
    async stop() {
      s.close();
    },
  };
}
