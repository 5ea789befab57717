// The signed-in identity written to the real database through the host.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { freshPage } from '../test/page';
import { interceptTransport, startTestHost, type TestHost } from '../test/testHost';

let host: TestHost;
beforeEach(async () => {
  host = await startTestHost();
});
afterEach(async () => {
  await host.stop();
});

describe('writeSignInIdentity', () => {
  it('stores the id and e-mail, replacing an earlier identity', async () => {
    const page = await freshPage(host);
    await page.startup.openDatabase();
    const { writeSignInIdentity } = await import('./signInIdentity');
    await writeSignInIdentity('old-user', 'old@example.no');
    await writeSignInIdentity('user-1', 'kari@example.no');
    expect([await page.persistence.loadSetting('USER_ID'), await page.persistence.loadSetting('USER_EMAIL')]).toEqual([
      'user-1',
      'kari@example.no',
    ]);
  });

  it('fails with the statement\'s failure when the database refuses the write', async () => {
    let refuse = false;
    const page = await freshPage(
      interceptTransport(host, (cmd) => {
        if (refuse && cmd === 'plugin:sql|execute') throw 'database is locked';
      }),
    );
    await page.startup.openDatabase();
    refuse = true;
    const { writeSignInIdentity } = await import('./signInIdentity');
    await expect(writeSignInIdentity('user-1', 'kari@example.no')).rejects.toBe('database is locked');
  });
});
