// The conversation sidebar's rules: the day groups and the quick-chat titles.
import type { Conversation } from '../../lib/chatTypes';

export type ConversationGroup = 'today' | 'yesterday' | 'older';

const localDateKey = (d: Date): string => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

/** By the local calendar date of `createdAt`; yesterday is the local date 24 hours before now. */
export function conversationGroup(createdAt: string, now: Date = new Date()): ConversationGroup {
  const created = new Date(createdAt);
  const key = localDateKey(created);
  if (key === localDateKey(now)) return 'today';
  if (key === localDateKey(new Date(now.getTime() - 24 * 3_600_000))) return 'yesterday';
  return 'older';
}

/** The three groups in order, each in the store's order; a group may be empty. */
export function groupConversations(
  conversations: readonly Conversation[],
  now: Date = new Date(),
): Record<ConversationGroup, Conversation[]> {
  const groups: Record<ConversationGroup, Conversation[]> = { today: [], yesterday: [], older: [] };
  for (const c of conversations) groups[conversationGroup(c.createdAt, now)].push(c);
  return groups;
}

const QUICK_CHAT_MARK = '⚡';

/** A quick-chat conversation's title without its mark and the white space after it; null for other titles. */
export function quickChatTitle(title: string): string | null {
  return title.startsWith(QUICK_CHAT_MARK) ? title.slice(QUICK_CHAT_MARK.length).trimStart() : null;
}
