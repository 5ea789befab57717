// The non-streamed turn: when the host's stream channels cannot be loaded,
// the turn is one chat request answered in one piece. Every outcome is a
// new reply, stored whether its conversation is still open or not.
import { chatCompletion } from '../chatClient';
import type { Message } from '../chatTypes';
import { isJsonObject } from '../json';
import { parseOrvaHeaders } from '../orvaHeaders';
import { settingsPort } from '../settingsPort';
import { chatPort } from './chatPort';
import type { ChatMessage, ChatRequestHeaders } from './chatRequest';
import { describeChatError, hasOrvaKeyRejectionMarker, parseRetryAfterSeconds } from './chatErrors';
import { chatText } from './chatText';
import { firstChoiceContent } from './completion';
import { maybeAutoTitle } from './conversationTitles';
import { fallbackUsageFields } from './replyUsage';
import { saveReplyToRequestedPath } from './saveReply';
import { replacePlaceholder } from './text';
import { recoverOrvaKey, renewSessionAfter401 } from './turnErrors';

export interface FallbackTurnInput {
  endpoint: string;
  apiKey: string;
  messages: ChatMessage[];
  model: string;
  headers: ChatRequestHeaders;
  convId: string;
  firstTurn: boolean;
  proxyMode: boolean;
}

/** A new assistant message of the conversation, added to the store and stored. */
export function addReply(convId: string, content: string, fields: Partial<Message> = {}): Message {
  const reply: Message = {
    id: crypto.randomUUID(),
    convId,
    role: 'assistant',
    content,
    tokensSaved: 0,
    recallCount: 0,
    ts: new Date().toISOString(),
    ...fields,
  };
  chatPort().chat.getState().addMessage(reply);
  return reply;
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/**
 * Runs the turn as one request. Settles once every outcome reply is added;
 * a proxy-key recovery it starts adds its outcome as a further reply later.
 */
export async function runFallbackTurn(input: FallbackTurnInput): Promise<void> {
  const { convId } = input;
  const settings = settingsPort().getState();
  // An outcome that is not an answer: a prompt's save request writes nothing and says why.
  const notice = (text: string): void => {
    addReply(convId, text);
    void saveReplyToRequestedPath(text, { notice: true });
  };
  let result;
  try {
    result = await chatCompletion(input.endpoint, input.apiKey, input.messages, input.model, {
      ...input.headers,
    });
  } catch (e) {
    notice(chatText('chat.apiError') + ': ' + errorText(e));
    return;
  }
  const data = isJsonObject(result.data) ? result.data : {};

  if (result.status === 402) {
    notice(chatText('chat.insufficientBalance'));
    settings.setShowBuyCreditsModal(true, 'lowBalance');
    return;
  }
  if (result.status === 429) {
    const seconds = parseRetryAfterSeconds(result.headers);
    notice(replacePlaceholder(chatText('rateLimit.body'), '{seconds}', String(seconds)));
    settings.setRateLimitInfo({ retryAfterSec: seconds });
    return;
  }
  if (result.status === 401) {
    if (hasOrvaKeyRejectionMarker(JSON.stringify(result.data) ?? '')) {
      notice(chatText('chat.refreshingOrvaKey'));
      recoverOrvaKey().then(
        (outcome) => addReply(convId, chatText(outcome)),
        (e: unknown) => console.warn('[InputBar] ORVA auto-recovery failed:', e),
      );
    } else {
      notice(chatText('chat.sessionExpired'));
      renewSessionAfter401('[InputBar] batch-mode silent renew failed after 401:');
    }
    return;
  }

  const parsed = input.proxyMode ? parseOrvaHeaders(result.headers) : null;
  const chat = chatPort().chat.getState();
  if (parsed) {
    if (parsed.tokensSaved > 0) chat.addTokensSaved(parsed.tokensSaved);
    if (parsed.memoryUsage > 0) chat.addMemoryPoint({ turn: chat.messages.length, memory: parsed.memoryUsage });
    if (parsed.balanceAfter !== null) settings.setCreditBalance(parsed.balanceAfter);
  }

  const text = firstChoiceContent(data);
  if (text !== undefined) {
    const fields = parsed
      ? fallbackUsageFields(parsed, data._qrn, input.firstTurn)
      : { firstTurn: input.firstTurn };
    addReply(convId, text, fields);
    void saveReplyToRequestedPath(text);
    void maybeAutoTitle(convId);
    return;
  }
  if (data.error !== undefined && data.error !== null) {
    const message = isJsonObject(data.error) && typeof data.error.message === 'string' ? data.error.message : '';
    notice(describeChatError(message || 'unexpected response', { isProxyMode: input.proxyMode, t: chatText }));
    return;
  }
  notice(chatText('chat.apiError') + ': Unexpected response shape');
}
