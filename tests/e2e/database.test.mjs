// One start of the real program on a fresh configuration folder: the host
// preloads "sqlite:ovd.db", the page's start opens it (schema, migration
// version, seeds), and the SQL plug-in shows from the page what exists.
// A second start on the same folder finds the same rows.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { screensDir } from './lib/screens.mjs';
import { binary, Driver, makeHome, waitFor } from './lib/webdriver.mjs';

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

// A file the program cannot open as its database: a native error box says
// so, in the stored interface language where the file still tells it, the
// program ends as before (status 101, one line on standard error), and the
// file is exactly as it was.
describe('a database the program cannot open', () => {
  const cases = [
    {
      language: 'en',
      what: 'a file that is not a database',
      make: (file) => writeFileSync(file, 'my notes, not a database\n'),
      reason: 'file is not a database',
    },
    {
      language: 'nb',
      what: 'a malformed schema, with Norwegian stored',
      make: (file) =>
        execFileSync('sqlite3', [
          file,
          "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT); INSERT INTO settings VALUES ('language', 'nb');" +
            "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('table', 'broken', 'broken', 0, 'CREATE TABLE broken(');",
        ]),
      reason: 'malformed database schema (broken)',
    },
  ];
  for (const c of cases) {
    it(`explains ${c.what} in a message box, then ends with status 101 (${c.language})`, async () => {
      const home = makeHome();
      const folder = join(home, 'config', identifier);
      const file = join(folder, 'ovd.db');
      mkdirSync(folder, { recursive: true });
      c.make(file);
      const bytes = readFileSync(file);
      const program = spawn(binary, [], {
        env: { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
      let stderr = '';
      program.stderr.on('data', (b) => (stderr += b));
      const ended = new Promise((res) => program.once('exit', (code) => res(code)));
      try {
        const box = await waitFor(
          () => {
            try {
              return execFileSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(program.pid), '--name', '^Orva Vendrel$'])
                .toString()
                .trim()
                .split('\n')[0];
            } catch {
              return null; // not there yet
            }
          },
          { what: 'the message box' },
        );
        await new Promise((r) => setTimeout(r, 700)); // painted
        assert.equal(program.exitCode, null, 'the program waits for the user');
        mkdirSync(screensDir, { recursive: true });
        execFileSync('import', ['-window', box, join(screensDir, `database-cannot-open-${c.language}.png`)]);
        execFileSync('xdotool', ['windowactivate', '--sync', box]);
        execFileSync('xdotool', ['key', 'Return']);
        assert.equal(await ended, 101);
        assert.ok(
          stderr.includes(`running the application failed: sql: unable to prepare database ${file}: ${c.reason}`),
          stderr,
        );
        assert.ok(!stderr.includes('sql: sql:'), stderr);
        assert.deepEqual(readFileSync(file), bytes, 'the file is as it was');
        assert.deepEqual(readdirSync(folder), ['ovd.db'], 'nothing was added beside it');
      } finally {
        if (program.exitCode === null) program.kill('SIGKILL');
        rmSync(home, { recursive: true, force: true });
      }
    });
  }
});
