// Automatic titles: once a conversation that the user has not named reaches
// its fifth user message, a cheap model writes it a short title from the
// last turns. Titles always go through the compression proxy with the proxy
// key, whatever the payment mode; without a proxy key none is made.
import { buildConfig } from '../../buildConfig';
import { chatCompletion } from '../chatClient';
import type { Message } from '../chatTypes';
import { getCredential } from '../credentials';
import { settingsPort } from '../settingsPort';
import { AUTO_TITLE_MODEL, cleanGeneratedTitle, isAutoTitleDue, titleRequestMessages } from './autoTitle';
import { chatPort } from './chatPort';
import { firstChoiceContent } from './completion';

async function proxyKey(): Promise<string | null> {
  const key = settingsPort().getState().orvaApiKey;
  if (key) return key;
  try {
    return (await getCredential('ORVA_API_KEY')) || null;
  } catch {
    return null;
  }
}

/** A title for the conversation of `messages`, or null (no key, a failed request, an unusable answer). Never rejects. */
export async function generateConversationTitle(messages: readonly Message[]): Promise<string | null> {
  try {
    if (messages.length === 0) return null;
    const endpoint = settingsPort().getState().orvaEndpoint || buildConfig.OVD_DEFAULT_PROXY_URL;
    const key = await proxyKey();
    if (!key) return null;
    const result = await chatCompletion(endpoint, key, titleRequestMessages(messages), AUTO_TITLE_MODEL);
    if (result.status < 200 || result.status > 299) return null;
    return cleanGeneratedTitle(firstChoiceContent(result.data) ?? '');
  } catch {
    return null;
  }
}

/**
 * Titles the conversation when it is due (exactly five user messages in the
 * store, not named by the user). A rename by the user while the title is
 * being written wins. Never rejects.
 */
export async function maybeAutoTitle(id: string): Promise<void> {
  if (!id) return;
  const chat = chatPort().chat;
  const before = chat.getState();
  const conversation = before.conversations.find((c) => c.id === id);
  if (!conversation || !isAutoTitleDue(conversation, before.messages)) return;
  const title = await generateConversationTitle(before.messages.filter((m) => m.convId === id));
  if (title === null) return;
  const now = chat.getState();
  const current = now.conversations.find((c) => c.id === id);
  if (current && current.autoTitled !== false && current.title !== title) now.setAutoTitle(id, title);
}
