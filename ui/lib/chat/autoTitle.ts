// Pure rules of the automatic title: when a conversation is due for one,
// the title request's messages, and the cleaning of the model's answer.
import type { Conversation, Message } from '../chatTypes';
import type { ChatMessage } from './chatRequest';
import { firstCharacters } from './text';

/** Exactly this many user messages, not "at least". */
export const AUTO_TITLE_TRIGGER_TURN = 5;

export const AUTO_TITLE_MODEL = 'gpt-4o-mini';

export const AUTO_TITLE_PROMPT = [
  'You will read the last few turns of a chat conversation and return a short, descriptive title for it.',
  '',
  'Rules:',
  '- 3 to 5 words maximum',
  '- No quotes, no punctuation at the end',
  '- Match the language the USER writes in (Norwegian → Norwegian title, English → English title)',
  '- Capture the actual topic, not generic words like "Chat" or "Question"',
  '- Return ONLY the title, nothing else',
].join('\n');

/** The last message of the title request. */
export const AUTO_TITLE_CLOSING = 'Now write the title for this conversation. Reply with the title only.';

const TITLE_CONTEXT_MESSAGES = 4;
const TITLE_CONTEXT_CHARACTERS = 400;
const TITLE_MAX_WORDS = 8;
const TITLE_MAX_CHARACTERS = 60;
const TITLE_MIN_CHARACTERS = 2;

/**
 * Whether a conversation gets its title now: the user has not named it
 * (`autoTitled` absent or true) and `messages` (the store's, any
 * conversation) hold exactly five of its user messages.
 */
export function isAutoTitleDue(
  conversation: Conversation,
  messages: readonly Pick<Message, 'convId' | 'role'>[],
): boolean {
  if (conversation.autoTitled === false) return false;
  let userMessages = 0;
  for (const m of messages) if (m.convId === conversation.id && m.role === 'user') userMessages++;
  return userMessages === AUTO_TITLE_TRIGGER_TURN;
}

/** The prompt, the last four messages at their first 400 characters, and the closing request. */
export function titleRequestMessages(messages: readonly Pick<Message, 'role' | 'content'>[]): ChatMessage[] {
  const recent = messages.slice(-TITLE_CONTEXT_MESSAGES).map(
    (m): ChatMessage => ({
      role: m.role === 'assistant' ? 'assistant' : 'user',
      content: firstCharacters(m.content, TITLE_CONTEXT_CHARACTERS),
    }),
  );
  return [{ role: 'system', content: AUTO_TITLE_PROMPT }, ...recent, { role: 'user', content: AUTO_TITLE_CLOSING }];
}

const stripQuotes = (s: string): string => s.replace(/^["'`]+|["'`]+$/g, '').trim();

/**
 * The model's answer as a title, or null when fewer than 2 characters are
 * left: quotes and backticks, a leading "Title:" and trailing ".", "!" and
 * "?" removed, then quotes again (so `Title: "Oslo office move".` ends as
 * the words alone), at most 8 words and 60 characters.
 */
export function cleanGeneratedTitle(answer: string): string | null {
  let title = stripQuotes(answer.trim());
  title = title.replace(/^title:\s*/i, '').trim();
  title = title.replace(/[.!?]+$/, '').trim();
  title = stripQuotes(title);
  const words = title.split(/\s+/);
  if (words.length > TITLE_MAX_WORDS) title = words.slice(0, TITLE_MAX_WORDS).join(' ');
  title = firstCharacters(title, TITLE_MAX_CHARACTERS);
  return [...title].length < TITLE_MIN_CHARACTERS ? null : title;
}
