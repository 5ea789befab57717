// A signed-in page with the lab's runner and helpers loaded, and scripted
// proxy turns for the stand-in: what the lab's tests share.
import type { Answer, Standin } from '../../tests/e2e/lib/standin.mjs';
import type { AccountFixture } from './accountFixture';
import { accountPage } from './accountPage';

export const PROXY_CHAT = 'POST proxy /v1/chat/completions';

/** One non-streamed proxy answer with the reply and exactly these X-Orva-* headers. */
export function proxyTurn(reply: string, headers: Record<string, string> = {}, extra: Partial<Answer> = {}): Answer {
  return {
    json: { id: 'chatcmpl-lab', object: 'chat.completion', choices: [{ index: 0, message: { role: 'assistant', content: reply } }] },
    headers,
    orva_headers: false,
    ...extra,
  };
}

/** Queues the answers for the proxy's chat endpoint, in order. */
export function scriptTurns(standin: Standin, answers: Answer[]): Promise<unknown> {
  return standin.script(PROXY_CHAT, answers);
}

/** The messages of each chat request the proxy got, oldest first. */
export async function sentHistories(standin: Standin): Promise<{ role: string; content: string }[][]> {
  const requests = await standin.requests(PROXY_CHAT);
  return requests.map((r) => (r.json as { messages: { role: string; content: string }[] }).messages);
}

/** A page of the fixture's harness; signed in (proxy key and token stored) unless `signedIn` is false. */
export async function labPage(fx: AccountFixture, { signedIn = true, userId = 'standin-user-1' } = {}) {
  const page = await accountPage(fx.host);
  const [runner, helpers, registry] = await Promise.all([
    import('../lab/runner'),
    import('../lab/helpers'),
    import('../lab/builtInTests'),
  ]);
  if (signedIn) await fx.standin.signIn(page.signInTarget);
  await page.db.getDb();
  if (userId) {
    const raw = await page.raw();
    await raw.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', $1)", [userId]);
  }
  /** The stored run rows, oldest first. */
  const storedRuns = async () =>
    (await page.raw()).select<{ test_type: string; result_json: string; user_id: string }>(
      'SELECT test_type, result_json, user_id FROM lab_results ORDER BY run_at',
    );
  return { ...page, runner, helpers, registry, storedRuns };
}

export type LabPage = Awaited<ReturnType<typeof labPage>>;
