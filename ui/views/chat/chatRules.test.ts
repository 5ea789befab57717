// The chat view's rules apart from React: fenced blocks, bold runs, tool
// cards, the typing time, the sidebar's day groups, the export's name, the
// attachment rules, the low-balance banner and the quick commands.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { conversationExportName } from '../../lib/chat/conversationExport';
import { MAX_ATTACHMENT_BYTES, readAttachments } from './attachments';
import { lowBalanceSeverity, rearmsDismissal, type LowBalanceFacts } from './lowBalance';
import { describeToolCall, splitBoldRuns, splitMessageParts, splitRunLines, typingElapsedText } from './messageParts';
import { QUICK_COMMANDS } from './quickCommands';
import { conversationGroup, quickChatTitle } from './sidebarRules';

afterEach(() => vi.restoreAllMocks());

describe('fenced blocks', () => {
  it.each([
    ['plain text', 'Hello\nworld', [{ kind: 'text', text: 'Hello\nworld' }]],
    [
      'a code block with its language between text runs',
      'Before\n```ts\nconst a = 1;\n  \n```\nAfter',
      [
        { kind: 'text', text: 'Before\n' },
        { kind: 'code', language: 'ts', body: 'const a = 1;' },
        { kind: 'text', text: '\nAfter' },
      ],
    ],
    ['a block without a language', '```\nx\n```', [{ kind: 'code', language: null, body: 'x' }]],
    ['an info string trimmed', '```  py  \nx\n```', [{ kind: 'code', language: 'py', body: 'x' }]],
    ['an unclosed fence stays text with its backticks', 'See ```js\nlet x', [{ kind: 'text', text: 'See ```js\nlet x' }]],
    [
      'the shortest body: two blocks stay two',
      '```a\n1\n```\n```b\n2\n```',
      [
        { kind: 'code', language: 'a', body: '1' },
        { kind: 'text', text: '\n' },
        { kind: 'code', language: 'b', body: '2' },
      ],
    ],
    [
      'a tool block becomes a card with its label',
      '```tool:search\n{"args":{}}\n```',
      [{ kind: 'tool', label: 'tool:search', body: '{"args":{}}' }],
    ],
    ['a closed block then an unclosed one', '```\na\n``` and ```b', [
      { kind: 'code', language: null, body: 'a' },
      { kind: 'text', text: ' and ```b' },
    ]],
    // The info string runs to the end of its line, backticks included: a
    // fence closed on its opening line opens nothing by itself.
    ['a fence closed on its own line stays text', 'Run ```npm ci``` to install.', [{ kind: 'text', text: 'Run ```npm ci``` to install.' }]],
    ['a tool fence closed on its opening line stays text', '```tool:search```', [{ kind: 'text', text: '```tool:search```' }]],
    [
      'an inline fence before a block takes the rest of its line as the info string, and the next fence closes it',
      'Use ```sh``` here:\n```sh\nls\n```',
      [
        { kind: 'text', text: 'Use ' },
        { kind: 'code', language: 'sh``` here:', body: '' },
        { kind: 'text', text: 'sh\nls\n```' },
      ],
    ],
  ])('%s', (_name, text, parts) => {
    expect(splitMessageParts(text)).toEqual(parts);
  });
});

describe('bold runs', () => {
  it.each([
    ['a word in two asterisks', 'a **bold** word', [[false, 'a '], [true, 'bold'], [false, ' word']]],
    ['an asterisk inside is no bold run', '**a*b**', [[false, '**a*b**']]],
    ['empty asterisks are text', '****', [[false, '****']]],
    ['two runs', '**a** and **b**', [[true, 'a'], [false, ' and '], [true, 'b']]],
  ])('%s', (_name, text, runs) => {
    expect(splitBoldRuns(text).map((r) => [r.bold, r.text])).toEqual(runs);
  });
});

describe('lines of a text run', () => {
  const lines = (text: string) => splitRunLines(splitBoldRuns(text)).map((l) => l.map((r) => (r.bold ? `*${r.text}*` : r.text)));
  it.each([
    ['one line', 'one', [['one']]],
    ['lines keep their line feeds, the last none', 'a\nb\nc', [['a\n'], ['b\n'], ['c']]],
    ['an empty line is a line feed of its own', 'a\n\nb', [['a\n'], ['\n'], ['b']]],
    ['a text ending in a line feed has no empty last line', 'a\n', [['a\n']]],
    ['a text starting with one has an empty first line', '\nafter', [['\n'], ['after']]],
    ['a bold run across lines stays bold on both', 'x **a\nb** y', [['x ', '*a\n*'], ['*b*', ' y']]],
  ])('%s', (_name, text, expected) => {
    expect(lines(text)).toEqual(expected);
    // Together the lines are the text itself.
    expect(lines(text).flat().join('').replace(/\*/g, '')).toBe(text.replace(/\*/g, ''));
  });
});

describe('tool cards', () => {
  const argsOfLength = (n: number) => ({ q: 'x'.repeat(n - 8) }); // {"q":""} is 8 characters
  it.each([
    ['tool:search', '{"args":{"q":"cats"},"output":"ok"}', 'search', false, '{"q":"cats"}'],
    ['tool:search:error', '{"args":{"q":"cats"}}', 'search', true, '{"q":"cats"}'],
    ['tool:search', 'not json', 'search', false, ''],
    ['tool:search', JSON.stringify({ args: argsOfLength(80) }), 'search', false, JSON.stringify(argsOfLength(80))],
    ['tool:search', JSON.stringify({ args: argsOfLength(81) }), 'search', false, JSON.stringify(argsOfLength(81)).slice(0, 77) + '…'],
  ])('%s with %s', (label, body, name, failed, summary) => {
    const call = describeToolCall(label, body);
    expect([call.name, call.failed, call.summary]).toEqual([name, failed, summary]);
    expect(call.summary.length).toBeLessThanOrEqual(80);
  });
});

describe('the typing time', () => {
  it.each([
    [0, null],
    [4999, null],
    [5000, '5s'],
    [59_999, '59s'],
    [60_000, '1:00'],
    [65_000, '1:05'],
    [600_000, '10:00'],
  ])('%i ms → %s', (ms, text) => {
    expect(typingElapsedText(ms)).toBe(text);
  });
});

describe('the sidebar', () => {
  const yesterday2359 = new Date(2026, 11, 15, 23, 59).toISOString();
  it.each([
    ['yesterday 23:59 in the evening after', new Date(2026, 11, 16, 23, 59, 59), 'yesterday'],
    ['yesterday 23:59 just after midnight', new Date(2026, 11, 17, 0, 0, 1), 'older'],
    ['the same local day', new Date(2026, 11, 15, 23, 59, 30), 'today'],
  ])('groups %s', (_name, now, group) => {
    expect(conversationGroup(yesterday2359, now)).toBe(group);
  });

  it.each([
    ['Budget 2026', 'Budget-2026.json'],
    ['Møte om årsplan: del 2!', 'M-te-om-rsplan-del-2-.json'],
    ['', 'conversation.json'],
    ['  --  ', '-.json'],
  ])('exports %j as %s', (title, name) => {
    expect(conversationExportName(title)).toBe(name);
  });

  it.each([
    ['⚡ Quick question', 'Quick question'],
    ['⚡Tight', 'Tight'],
    ['Ordinary', null],
  ])('shows %j as a quick chat %j', (title, shown) => {
    expect(quickChatTitle(title)).toBe(shown);
  });
});

describe('attachments', () => {
  const sized = (name: string, size: number, type = '') => new File([new Uint8Array(size)], name, { type });
  it('takes a file of exactly 10 MiB and skips one a byte larger with its warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const files = await readAttachments(
      [sized('exact.txt', MAX_ATTACHMENT_BYTES), sized('big.txt', MAX_ATTACHMENT_BYTES + 1)],
      'File attached',
    );
    expect(files.map((f) => [f.name, f.content.length])).toEqual([['exact.txt', MAX_ATTACHMENT_BYTES]]);
    expect(warn).toHaveBeenCalledWith('[ChatView] Skipping big.txt: 10485761 bytes exceeds 10 MB limit');
  });

  it.each([
    ['Makefile', '', 'all:'],
    ['NOTES.MD', '', 'all:'],
    ['notes', 'text/plain', 'all:'],
    ['photo.png', 'image/png', '[Filvedlegg: photo.png]'],
    ['archive.tar.gz', '', '[Filvedlegg: archive.tar.gz]'],
  ])('reads %s (%s) as %j', async (name, type, content) => {
    const [file] = await readAttachments([new File(['all:'], name, { type })], 'Filvedlegg');
    expect(file).toEqual({ name, content });
  });

  it('gives an unreadable text file the placeholder', async () => {
    const broken = new File(['x'], 'a.txt');
    vi.spyOn(broken, 'text').mockRejectedValue(new Error('gone'));
    expect(await readAttachments([broken], 'File attached')).toEqual([{ name: 'a.txt', content: '[File attached: a.txt]' }]);
  });
});

describe('the low-balance banner', () => {
  const facts = (patch: Partial<LowBalanceFacts>): LowBalanceFacts => ({
    apiMode: 'orva-credits',
    useProxy: true,
    balance: 1,
    warnUsd: 1,
    criticalUsd: 0.5,
    ...patch,
  });
  it.each([
    [facts({ balance: 0.4 }), 'critical'],
    [facts({ balance: 0 }), 'empty'],
    [facts({ balance: -2 }), 'empty'],
    [facts({ balance: 1 }), 'low'],
    [facts({ balance: 1.01 }), null],
    [facts({ balance: 0.4, criticalUsd: null }), 'low'],
    [facts({ warnUsd: null, balance: 0 }), null],
    [facts({ apiMode: 'own-key', useProxy: false, balance: 0 }), null],
    [facts({ apiMode: 'own-key', useProxy: true, balance: 0.4 }), 'critical'],
  ])('%o → %s', (f, severity) => {
    expect(lowBalanceSeverity(f)).toBe(severity);
  });

  it.each([
    [0.7, false],
    [0.95, false],
    [1.5, true],
    [0.81, false],
  ])('after a dismissal at 0.40 with warn 1.00, a balance of %d re-arms: %s', (balance, rearms) => {
    expect(rearmsDismissal(balance, 0.4, 1)).toBe(rearms);
  });
});

it('offers the nine quick commands with English prefixes', () => {
  expect(QUICK_COMMANDS.map((c) => c.id)).toEqual([
    'brief', 'detailed', 'bullets', 'code', 'explain', 'translate-en', 'translate-nb', 'summarize', 'fix-grammar',
  ]);
  expect(QUICK_COMMANDS.filter((c) => c.descriptionKey === null).map((c) => c.id)).toEqual(['translate-en', 'translate-nb']);
  expect(QUICK_COMMANDS.every((c) => c.prefix.endsWith(': '))).toBe(true);
});
