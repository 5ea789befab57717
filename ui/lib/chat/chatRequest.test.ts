import { describe, expect, it } from 'vitest';
import {
  buildChatMessages,
  buildChatRequestHeaders,
  buildStreamRequest,
  composeUserContent,
  isPlaceholderConversationTitle,
  PINNED_CONTEXT_INTRO,
  shortConversationTitle,
} from './chatRequest';
import { buildOvdSystemPrompt } from './systemPrompt';

describe('shortConversationTitle', () => {
  it.each([
    ['exactly 40 characters get no dots', 'a'.repeat(40), 'a'.repeat(40)],
    ['41 characters are cut to 40 and dots', 'b'.repeat(41), 'b'.repeat(40) + '...'],
    ['a short prompt', 'Plan the Oslo move', 'Plan the Oslo move'],
    ['emoji count as one character each', '🌲'.repeat(40), '🌲'.repeat(40)],
  ])('%s', (_what, text, expected) => {
    expect(shortConversationTitle(text)).toBe(expected);
  });

  it('knows the sidebar placeholder in both languages, and only it', () => {
    expect(['New conversation', 'Ny samtale', 'New Conversation', 'Oslo'].map(isPlaceholderConversationTitle)).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });
});

describe('composeUserContent', () => {
  it('puts one fenced block per file, in order, in front of the prompt', () => {
    const content = composeUserContent('Compare them', [
      { name: 'a.txt', content: 'alpha' },
      { name: 'b`\nc.md', content: 'beta' },
    ]);
    expect(content).toBe('\n\n```file:a.txt\nalpha\n```\n\n' + '\n\n```file:b__c.md\nbeta\n```\n\n' + 'Compare them');
  });

  it('is the prompt alone without files', () => {
    expect(composeUserContent('Hello', [])).toBe('Hello');
  });
});

describe('buildOvdSystemPrompt', () => {
  it('has seven lines in both languages, with the fixed lines word for word', () => {
    const en = buildOvdSystemPrompt('en').split('\n');
    const nb = buildOvdSystemPrompt('nb').split('\n');
    expect([en.length, nb.length]).toEqual([7, 7]);
    expect(en[1]).toBe(
      'When the user mentions these terms, they refer to OVD-specific concepts (not generic algorithms or standards):',
    );
    expect(en[6]).toBe(
      'If an acronym is ambiguous and the context is OVD, pick the OVD meaning. Answer in English unless the user switches language.',
    );
    expect(nb[6]).toBe(
      'Hvis en forkortelse er tvetydig og konteksten er OVD, velg OVD-betydningen. Svar alltid på norsk med mindre brukeren bytter språk.',
    );
    // The glossary names the same bold terms in the same order.
    const terms = (lines: string[]) => lines.slice(2, 6).map((l) => l.match(/\*\*[^*]+\*\*/g));
    expect(terms(nb)).toEqual(terms(en));
    expect(buildOvdSystemPrompt('de')).toBe(buildOvdSystemPrompt('en'));
  });
});

describe('buildChatMessages', () => {
  const history = [
    { role: 'user' as const, content: 'First' },
    { role: 'assistant' as const, content: '⚠️ API error: boom' },
  ];

  it('sends the system prompt, the whole history with its notices, then the new message', () => {
    expect(buildChatMessages({ systemPrompt: 'S', pinnedContent: '', history, userContent: 'Next' })).toEqual([
      { role: 'system', content: 'S' },
      { role: 'user', content: 'First' },
      { role: 'assistant', content: '⚠️ API error: boom' },
      { role: 'user', content: 'Next' },
    ]);
  });

  it('adds the pinned documents as a second system message', () => {
    const messages = buildChatMessages({ systemPrompt: 'S', pinnedContent: 'DOCS', history: [], userContent: 'Q' });
    expect(messages.slice(0, 2)).toEqual([
      { role: 'system', content: 'S' },
      { role: 'system', content: PINNED_CONTEXT_INTRO + '\n\nDOCS' },
    ]);
  });
});

describe('request headers', () => {
  const base = { budgetLevel: 3, requestId: 'req-uuid', conversationId: 'conv-1' };

  it.each([
    ['plain', { pinnedContextAdded: false, customerType: 'credit' as const }, {}],
    ['pinned documents', { pinnedContextAdded: true, customerType: 'credit' as const }, { 'X-Orva-Preserve-System': '1' }],
    ['an api customer', { pinnedContextAdded: false, customerType: 'api' as const }, { 'X-Payment-Method': 'own-key' }],
    ['unreadable billing settings', { pinnedContextAdded: false, customerType: null }, {}],
  ])('%s', (_what, input, extra) => {
    expect(buildChatRequestHeaders({ ...base, ...input })).toEqual({
      'X-Orva-Budget': '3',
      'X-Client-Request-Id': 'req-uuid',
      'X-Orva-Conversation-Id': 'conv-1',
      ...extra,
    });
  });

  it('builds the streamed request in header order, a later name replacing an earlier one in any case', () => {
    const own = buildChatRequestHeaders({ ...base, pinnedContextAdded: true, customerType: 'api' });
    const req = buildStreamRequest({
      endpoint: 'https://proxy.orvaco.test',
      auth: { 'content-type': 'text/plain', 'X-Orva-Key': 'k', Authorization: 'Bearer t', 'X-Client-Id': 'c' },
      own,
      model: 'gpt-4o-mini',
      messages: [{ role: 'user', content: 'Hei' }],
    });
    expect(req.url).toBe('https://proxy.orvaco.test/v1/chat/completions');
    expect(req.method).toBe('POST');
    expect(Object.entries(req.headers)).toEqual([
      ['content-type', 'text/plain'],
      ['X-Orva-Key', 'k'],
      ['Authorization', 'Bearer t'],
      ['X-Client-Id', 'c'],
      ['X-Orva-Budget', '3'],
      ['X-Client-Request-Id', 'req-uuid'],
      ['X-Orva-Conversation-Id', 'conv-1'],
      ['X-Orva-Preserve-System', '1'],
      ['X-Payment-Method', 'own-key'],
    ]);
    expect(JSON.parse(req.body ?? '')).toEqual({ model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'Hei' }], stream: true });
  });
});
