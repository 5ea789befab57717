// One quick question: a conversation of its own, marked "⚡", answered by
// one request without history; question and answer are stored like any
// other turn, and the answer (or its error) is what the window shows.
import { translate } from '../../i18n/translations';
import { buildOvdSystemPrompt } from '../../lib/chat/systemPrompt';
import type { Message } from '../../lib/chatTypes';
import { chatCompletion, detectProvider, getProviderBaseURL } from '../../lib/chatClient';
import { isJsonObject } from '../../lib/json';
import { useChatStore } from '../../store/chatStore';
import { useModelStore } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';

const TITLE_LENGTH = 40;

/** "⚡ " and the question, cut to 40 characters and "…" when longer. */
export function quickChatTitle(question: string): string {
  const chars = Array.from(question);
  return '⚡ ' + (chars.length > TITLE_LENGTH ? chars.slice(0, TITLE_LENGTH).join('') + '…' : question);
}

/** What the quick window learns of the model store: the number of models and a model's provider key. */
export interface QuickChatModels {
  count(): number;
  /** The provider key of the model of that id; null when the store does not hold it. */
  providerKeyOf(modelId: string): string | null;
}

/** The picker's models of the model store; tests replace the entries. */
export const quickChatModels: QuickChatModels = {
  count: () => useModelStore.getState().getDisplayableModels().length,
  providerKeyOf: (modelId) => useModelStore.getState().models.find((m) => m.id === modelId)?.providerKey ?? null,
};

export interface QuickAnswer {
  convId: string;
  /** The shown text; null when the reply had neither text nor an error. */
  text: string | null;
  /** The text is an error or a notice, not an answer. */
  failed: boolean;
  /** The request was sent (a notice stopped it otherwise). */
  asked: boolean;
}

function replyText(data: unknown): { text?: string; error?: string } {
  if (!isJsonObject(data)) return {};
  const choices = data.choices;
  if (Array.isArray(choices) && isJsonObject(choices[0]) && isJsonObject(choices[0].message)) {
    const content = choices[0].message.content;
    if (typeof content === 'string' && content !== '') return { text: content };
  }
  const error = data.error;
  if (isJsonObject(error)) return { error: typeof error.message === 'string' ? error.message : JSON.stringify(error) };
  if (typeof error === 'string') return { error };
  return {};
}

/** The credential and endpoint of the request, or the key of the notice that stops it. */
async function credentials(modelId: string): Promise<{ endpoint: string; credential: string } | { notice: 'chat.noOrvaKey' | 'chat.noApiKey' }> {
  const s = useSettingsStore.getState();
  const providerKey = quickChatModels.providerKeyOf(modelId);
  const entry =
    s.providerKeys.find((k) => providerKey !== null && k.provider === providerKey && k.key !== '') ?? s.providerKeys.find((k) => k.active);
  if (s.apiMode === 'orva-credits' || s.useProxy) {
    if (!s.orvaApiKey) return { notice: 'chat.noOrvaKey' };
    // The proxy key joined with the provider key as the quick window has always sent it.
    return { endpoint: s.orvaEndpoint, credential: entry?.key ? `${s.orvaApiKey}:${entry.key}` : s.orvaApiKey };
  }
  const credential = entry?.key ?? '';
  if (!credential) return { notice: 'chat.noApiKey' };
  const provider = await detectProvider(credential);
  const endpoint = provider ? ((await getProviderBaseURL(provider)) ?? '') : '';
  return { endpoint, credential };
}

/** Asks the question; the caller keeps one question at a time. */
export async function sendQuickQuestion(question: string): Promise<QuickAnswer> {
  const chat = useChatStore.getState();
  const language = useSettingsStore.getState().language;
  const now = new Date().toISOString();
  const convId = crypto.randomUUID();
  chat.addConversation({ id: convId, title: quickChatTitle(question), createdAt: now, updatedAt: now });
  chat.addMessage({ id: crypto.randomUUID(), convId, role: 'user', content: question, ts: now, tokensSaved: 0, recallCount: 0 });

  const modelId = chat.selectedModelId;
  if (!modelId || quickChatModels.count() === 0) return { convId, text: translate(language, 'quickchat.noModels'), failed: true, asked: false };
  const access = await credentials(modelId);
  if ('notice' in access) return { convId, text: translate(language, access.notice), failed: true, asked: false };

  let text: string | null = null;
  let failed = false;
  try {
    const result = await chatCompletion(
      access.endpoint,
      access.credential,
      [
        { role: 'system', content: buildOvdSystemPrompt(language) },
        { role: 'user', content: question },
      ],
      modelId,
    );
    const reply = replyText(result.data);
    if (reply.text !== undefined) text = reply.text;
    else if (reply.error !== undefined) {
      text = translate(language, 'common.errorPrefix') + reply.error;
      failed = true;
    }
  } catch (e) {
    text = translate(language, 'common.errorPrefix') + (e instanceof Error ? e.message : String(e));
    failed = true;
  }
  if (text !== null) {
    const reply: Message = { id: crypto.randomUUID(), convId, role: 'assistant', content: text, ts: new Date().toISOString(), tokensSaved: 0, recallCount: 0 };
    useChatStore.getState().addMessage(reply);
  }
  return { convId, text, failed, asked: true };
}
