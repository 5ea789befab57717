// Benchmark (not a test) of the knowledge base: its text rules on large
// inputs (the pinned context, stripHtml on a script-heavy page and on a page
// of unclosed "<script", looksBinary on a file at the size limit) and loading
// the store through the channel and the host's SQL plug-in. Prints medians
// with their targets; run by scripts/bench
// (npx vitest run -c bench/vitest.config.ts).
import { afterAll, describe, it } from 'vitest';
import { FILE_TEXT_MAX_LENGTH, looksBinary } from '../lib/knowledge/documentText';
import { buildPinnedContext, type PinnableDocument } from '../lib/knowledge/pinnedContext';
import { stripHtml } from '../lib/knowledge/stripHtml';
import { freshPage } from '../test/page';
import { startTestHost } from '../test/testHost';

const lines: string[] = [];
const MIB = 1024 * 1024;

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};

/** Median time of `runs` calls of `f`, after one warm-up call; `check` guards against a call optimised away. */
function time<T>(runs: number, f: () => T, check: (result: T) => void): number {
  check(f());
  const times: number[] = [];
  for (let run = 0; run < runs; run++) {
    const t0 = performance.now();
    const result = f();
    times.push(performance.now() - t0);
    check(result);
  }
  return median(times);
}

function expectThat(ok: boolean, what: string): void {
  if (!ok) throw new Error(what);
}

afterAll(() => console.log(lines.join('\n')));

describe('knowledge base text rules', () => {
  it('pinned context of 100 documents, 5,000,000 characters', () => {
    const docs: PinnableDocument[] = Array.from({ length: 100 }, (_, i) => ({
      filename: `document-${i}.md`,
      content: `${i} `.padEnd(50_000, 'lorem ipsum dolor sit amet '),
      pinned: true,
    }));
    const ms = time(51, () => buildPinnedContext(docs, 'en-US'), (out) => expectThat(out.length > 200_000, 'context too short'));
    lines.push(`pinned context (100 documents, 5,000,000 chars): median ${ms.toFixed(2)} ms (target <= 5 ms)`);
  });

  it('stripHtml of a 10 MiB page with 10,000 script blocks', () => {
    const block = '<p class="x">Some text &amp; more &lt;here&gt;</p>\n<script type="module">var s = "<b>" + 1;\n</script>\n';
    const filler = '<div>'.concat('word '.repeat(Math.ceil((MIB * 10) / 10_000 / 5))).slice(0, Math.floor((MIB * 10) / 10_000) - block.length);
    const page = (block + filler).repeat(10_000);
    const ms = time(9, () => stripHtml(page), (out) => expectThat(!out.includes('var s'), 'a script stayed'));
    lines.push(`stripHtml (${(page.length / MIB).toFixed(1)} MiB, 10,000 scripts): median ${ms.toFixed(1)} ms (target <= 150 ms)`);
  });

  it('stripHtml of 10 MiB of unclosed "<script"', () => {
    const page = '<script'.repeat(Math.floor((MIB * 10) / 7));
    const ms = time(9, () => stripHtml(page), (out) => expectThat(out.length === page.length, 'text changed'));
    lines.push(`stripHtml (${(page.length / MIB).toFixed(1)} MiB of unclosed "<script"): median ${ms.toFixed(1)} ms (target <= 300 ms)`);
  });

  it('looksBinary of 5,242,880 characters', () => {
    const text = 'Plain text with\ttabs and\r\nline ends, and no control characters.\n'.repeat(FILE_TEXT_MAX_LENGTH).slice(0, FILE_TEXT_MAX_LENGTH);
    const ms = time(21, () => looksBinary(text), (binary) => expectThat(!binary, 'text taken for binary'));
    lines.push(`looksBinary (5,242,880 chars): median ${ms.toFixed(1)} ms (target <= 30 ms)`);
  });
});

describe('knowledge store through the channel and the SQL plug-in', () => {
  it('loadDocuments of 200 documents of 50,000 characters', async () => {
    const host = await startTestHost();
    try {
      const page = await freshPage(host);
      await page.db.getDb();
      const raw = await page.raw();
      await raw.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'bench-user')");
      for (let i = 0; i < 200; i++) {
        await page.persistence.saveKnowledgeDoc({
          id: `doc-${i}`,
          filename: `document-${i}.md`,
          content: `${i} `.padEnd(50_000, 'lorem ipsum dolor sit amet '),
          pinned: i % 10 === 0,
          createdAt: new Date(Date.UTC(2026, 0, 1) + i * 1000).toISOString(),
        });
      }
      const { useKnowledgeStore } = await import('../store/knowledgeStore');
      // The floor: the same statement as a bare plugin:sql|select. The three
      // take turns, so load on the machine and the collector weigh on each alike.
      const bareSelect = () =>
        raw.select(
          'SELECT id, filename, content, pinned, created_at, user_id FROM knowledge_docs WHERE user_id = $1 ORDER BY created_at DESC',
          ['bench-user'],
        );
      const times: number[] = [];
      const repository: number[] = [];
      const bare: number[] = [];
      const timed = async (into: number[], f: () => Promise<unknown>) => {
        const t0 = performance.now();
        await f();
        into.push(performance.now() - t0);
      };
      for (let run = 0; run < 21; run++) {
        await timed(times, () => useKnowledgeStore.getState().loadDocuments());
        expectThat(useKnowledgeStore.getState().documents.length === 200, 'expected 200 documents');
        await timed(repository, () => page.persistence.loadKnowledgeDocs());
        await timed(bare, bareSelect);
      }
      lines.push(`loadDocuments (200 documents of 50,000 chars): median ${median(times).toFixed(1)} ms (target <= 300 ms)`);
      lines.push(`  of which loadKnowledgeDocs alone: median ${median(repository).toFixed(1)} ms`);
      lines.push(`  the same select, bare: median ${median(bare).toFixed(1)} ms (loadDocuments ratio ${(median(times) / median(bare)).toFixed(2)})`);
    } finally {
      await host.stop();
    }
  });
});
