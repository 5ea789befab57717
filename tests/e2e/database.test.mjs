// One start of the real program on a fresh configuration folder: the host
// preloads "sqlite:ovd.db", the page's start opens it (schema, migration
// version, seeds), and the SQL plug-in shows from the page what exists.
// A second start on the same folder finds the same rows.
import assert from 'node:assert/strict';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Driver, makeHome } from './lib/webdriver.mjs';

const identifier = 'test.orvaco.vendrel';
const tables = [
  'analytics_events',
  'audit_log',
  'conversations',
  'help_articles',
  'help_faq',
  'knowledge_docs',
  'lab_results',
  'lab_test_definitions',
  'messages',
  'models',
  'outbox',
  'settings',
];
const indexes = [
  'idx_analytics_user_ts',
  'idx_audit_log_user_ts',
  'idx_conversations_user_updated',
  'idx_messages_conv_ts',
  'idx_messages_user_recall_keywords',
  'idx_messages_user_role_ts',
  'idx_messages_user_role_usage',
  'idx_outbox_due',
];
const settings = [
  ['AGENT_ID', ''],
  ['DB_VERSION', '1.12.0'],
  ['ORVA_ENDPOINT', 'https://proxy.orvaco.test'],
  ['USER_EMAIL', ''],
  ['USER_ID', ''],
  ['VM1_AUTH_URL', 'https://orvaco.test/api/auth'],
  ['language', 'en'],
  ['theme', 'dark'],
];

const home = makeHome();
const dbFile = join(home, 'config', identifier, 'ovd.db');

/** Starts the program on the shared folder and waits for the page's database open. */
async function start() {
  const driver = await Driver.start({ home, keepHome: true });
  const session = await driver.newSession();
  await session.waitForTestId('main-frame');
  const preloaded = existsSync(dbFile);
  await session.waitForTestId('db-ready').catch(async (e) => {
    const failed = await session.find('db-error').then((el) => session.text(el), () => null);
    throw failed ? new Error(`the page's database open failed: ${failed}`) : e;
  });
  const select = async (query) => {
    const r = await session.invoke('plugin:sql|select', { db: 'sqlite:ovd.db', query, values: [] });
    assert.equal(r.ok, true, `${query}: ${r.error}`);
    return r.value;
  };
  return { driver, session, preloaded, select };
}

describe('the local database on a first start', () => {
  let run;
  before(async () => {
    run = await start();
  });
  after(async () => {
    await run?.session.close();
    await run?.driver.stop();
  });

  it('exists in the configuration folder from the host preload', async () => {
    assert.equal(run.preloaded, true, `${dbFile} once the page rendered`);
    // The page can only load what the host preloaded, so its open shows the
    // preload came first; another file is neither loaded nor made.
    assert.deepEqual(await run.session.invoke('plugin:sql|load', { db: 'sqlite:other.db' }), {
      ok: false,
      error: 'database sqlite:other.db is not preloaded: only preloaded databases can be loaded',
    });
    assert.equal(existsSync(join(home, 'config', identifier, 'other.db')), false);
  });

  it('has the twelve tables and six indexes, in WAL mode', async () => {
    const t = await run.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    assert.deepEqual(
      t.map((r) => r.name),
      tables,
    );
    const i = await run.select("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    assert.deepEqual(
      i.map((r) => r.name),
      indexes,
    );
    assert.deepEqual(await run.select('PRAGMA journal_mode'), [{ journal_mode: 'wal' }]);
  });

  it('holds the eight settings rows with DB_VERSION 1.12.0 and the build addresses', async () => {
    const rows = await run.select('SELECT key, value FROM settings ORDER BY key');
    assert.deepEqual(
      rows.map((r) => [r.key, r.value]),
      settings,
    );
  });

  it('is seeded with the help articles and the lab definitions', async () => {
    assert.deepEqual(await run.select('SELECT COUNT(*) AS n FROM help_articles'), [{ n: 48 }]);
    assert.deepEqual(await run.select('SELECT COUNT(*) AS n FROM lab_test_definitions'), [{ n: 9 }]);
  });
});

describe('the local database on a second start', () => {
  let run;
  before(async () => {
    run = await start();
  });
  after(async () => {
    await run?.session.close();
    await run?.driver.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('keeps the schema and seeds without duplicates', async () => {
    const counts = await run.select(
      `SELECT (SELECT COUNT(*) FROM settings) AS s, (SELECT COUNT(*) FROM help_articles) AS h,
              (SELECT COUNT(*) FROM lab_test_definitions) AS l,
              (SELECT value FROM settings WHERE key = 'DB_VERSION') AS v`,
    );
    assert.deepEqual(counts, [{ s: 8, h: 48, l: 9, v: '1.12.0' }]);
  });
});
