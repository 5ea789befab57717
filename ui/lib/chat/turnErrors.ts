// A failed streamed turn: the "chat-stream-error" payload becomes the
// reply's text and starts the recovery it calls for (buy credits on 402,
// the rate-limit countdown on 429, a new proxy key or renewed sign-in
// tokens on 401). Nothing is ever resent. No log holds a character of a key
// or a token.
import { fetchOrvaKey } from '../accountProfile';
import { refreshTokens } from '../authService';
import type { Message } from '../chatTypes';
import { deleteCredential } from '../credentials';
import { saveOrvaApiKey } from '../secrets';
import { settingsPort } from '../settingsPort';
import {
  describeChatError,
  hasOrvaKeyRejectionMarker,
  parseChatStreamError,
  parseRetryAfterSeconds,
} from './chatErrors';
import { chatText } from './chatText';
import { replacePlaceholder } from './text';

/** What the error listener may do to its turn. */
export interface ErroredTurn {
  readonly proxyMode: boolean;
  /** The turn's conversation is still the open one. */
  isActive(): boolean;
  /** Stops the typewriter; received text not yet shown is lost. */
  dropPending(): void;
  /** The reply's text (and these fields) become the given ones, in the reply and, if active, in the placeholder. */
  replaceText(text: string, fields?: Partial<Message>): void;
  /** Appends to the reply's text, and to the placeholder if active. */
  appendText(text: string): void;
  /** Changes only the placeholder the view shows (the turn is usually stored by then), if active. */
  showText(text: string): void;
}

export type OrvaKeyRecoveryOutcome = 'chat.orvaKeyFetchFailed' | 'chat.orvaKeySameAsOld' | 'chat.orvaKeyRefreshedRetry';

/**
 * After the proxy rejected its key: deletes the stored key and fetches the
 * account's key again. The key that comes back is kept, also when it is the
 * same one (the proxy's cache may be stale, and the user is told to try
 * again later, which needs the key). The outcome names the text to show; a
 * failure rejects.
 */
export async function recoverOrvaKey(): Promise<OrvaKeyRecoveryOutcome> {
  const previous = settingsPort().getState().orvaApiKey;
  console.warn('[InputBar] the proxy rejected the ORVA key; a key was stored:', previous !== '');
  await deleteCredential('ORVA_API_KEY');
  settingsPort().getState().setOrvaApiKey('');
  const key = await fetchOrvaKey();
  console.warn('[InputBar] ORVA key fetched again; a key came back:', Boolean(key));
  if (!key) return 'chat.orvaKeyFetchFailed';
  saveOrvaApiKey(key);
  return key === previous ? 'chat.orvaKeySameAsOld' : 'chat.orvaKeyRefreshedRetry';
}

/** Renews the sign-in in the background; a failure is logged with `logText` and raises the session warning. */
export function renewSessionAfter401(logText: string): void {
  refreshTokens().catch((e: unknown) => {
    console.warn(logText, e);
    settingsPort().getState().setSessionWarning(true);
  });
}

/** The error listener of a streamed turn. The turn goes on: the host always follows with "chat-stream-done". */
export function handleStreamError(turn: ErroredTurn, payload: string): void {
  turn.dropPending();
  console.warn('[InputBar] chat-stream-error payload:', payload);
  const error = parseChatStreamError(payload);
  const settings = settingsPort().getState();

  if (error.kind === 'stream_io') {
    turn.replaceText(chatText('chatErrors.streamConnectionLost'));
    return;
  }
  switch (error.status) {
    case 402:
      turn.replaceText(chatText('chat.insufficientBalance'), { tokensSaved: 0, recallCount: 0 });
      if (turn.isActive()) settings.setShowBuyCreditsModal(true, 'lowBalance');
      return;
    case 429: {
      const seconds = parseRetryAfterSeconds(payload);
      turn.replaceText(replacePlaceholder(chatText('rateLimit.body'), '{seconds}', String(seconds)));
      if (turn.isActive()) settings.setRateLimitInfo({ retryAfterSec: seconds });
      return;
    }
    case 401:
      if (hasOrvaKeyRejectionMarker(error.text)) {
        turn.replaceText(chatText('chat.refreshingOrvaKey'));
        recoverOrvaKey().then(
          (outcome) => turn.showText(chatText(outcome)),
          (e: unknown) => {
            console.warn('[InputBar] ORVA auto-recovery failed:', e);
            turn.showText(chatText('chat.orvaKeyFetchFailed'));
          },
        );
      } else {
        turn.replaceText(chatText('chat.sessionExpired'));
        renewSessionAfter401('[InputBar] silent renew failed after 401:');
      }
      return;
  }
  turn.appendText(describeChatError(error.text, { isProxyMode: turn.proxyMode, t: chatText }));
}
