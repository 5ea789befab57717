// One chat turn, from Send to the stored reply: the conversation and the
// user's message, the message list, the model and credential checks, the
// request headers, the stream's four events shown at a steady typing pace,
// the proxy's usage record, and the end of the turn in a fixed order (drain,
// save request, listeners removed, reply stored over its placeholder,
// automatic title). One turn per window at a time.
import { buildOrvaProxyHeaders, detectProvider, getProviderBaseURL } from '../chatClient';
import type { Message } from '../chatTypes';
import type { HostEvents, UnlistenFn } from '../host/events';
import { parseOrvaHeaders } from '../orvaHeaders';
import { replaceMessage } from '../persistence';
import { settingsPort, type SettingsPortState } from '../settingsPort';
import { chatPort, type ChatPortState } from './chatPort';
import {
  buildChatMessages,
  buildChatRequestHeaders,
  buildStreamRequest,
  composeUserContent,
  isPlaceholderConversationTitle,
  shortConversationTitle,
  type ChatAttachment,
  type ChatMessage,
  type ChatRequestHeaders,
} from './chatRequest';
import { chatText } from './chatText';
import { maybeAutoTitle } from './conversationTitles';
import { addReply, runFallbackTurn } from './fallbackTurn';
import { showLiveReply } from './liveReplies';
import { streamedUsagePatch } from './replyUsage';
import { detectSaveToPathIntent } from './saveRequest';
import { rememberSaveRequest, saveReplyToRequestedPath } from './saveReply';
import { chunkText, REPLY_TYPEWRITER_INTERVAL_MS, STREAM_WAIT_LIMIT_MS, TypewriterClock, typewriterSteps } from './stream';
import { loadStreamChannels, type StreamChannels, type StreamEventName } from './streamChannels';
import { buildOvdSystemPrompt } from './systemPrompt';
import { stripTrelmTags } from './text';
import { handleStreamError, type ErroredTurn } from './turnErrors';
import { readBillingSettings } from './turnServices';

/** How long the billing settings may take before a turn goes on without them (no "X-Payment-Method"). */
export const BILLING_SETTINGS_WAIT_MS = 3000;
/** How long a turn waits for the previous turn's stream command to return before it listens. */
export const PREVIOUS_STREAM_WAIT_MS = 3000;

export interface SendChatTurnInput {
  /** The input's text; trimmed here. */
  text: string;
  /** Attached files, in order, put in front of the prompt as fenced blocks. */
  files?: readonly ChatAttachment[];
  /** Called once the user message is stored: the input empties itself, drops its files and resets its height. */
  onSent?(): void;
}

/** A streamed turn: its reply record, which the pipeline stores at the end, and what its listeners share. */
class StreamedTurn implements ErroredTurn {
  /** Received text not yet shown. */
  pending = '';
  private typewriter: ReturnType<typeof setInterval> | null = null;
  private readonly clock = new TypewriterClock();
  /** The wait has ended: later events are not the turn's any more. */
  ended = false;
  stopRequested = false;
  /** The reply is an error, a notice, "[Stopped]" or the timeout text, not an answer. */
  notice = false;
  private finish!: () => void;
  readonly waited = new Promise<void>((resolve) => (this.finish = resolve));
  private limit: ReturnType<typeof setTimeout> | null = null;

  constructor(
    readonly reply: Message,
    readonly proxyMode: boolean,
    readonly firstTurn: boolean,
    private readonly chat: { getState(): ChatPortState },
  ) {}

  get id(): string {
    return this.reply.id;
  }

  isActive(): boolean {
    return this.chat.getState().activeConversationId === this.reply.convId;
  }

  /** Ends the wait, once; clears the limit. */
  endWait(): void {
    if (this.ended) return;
    this.ended = true;
    if (this.limit !== null) clearTimeout(this.limit);
    this.limit = null;
    this.finish();
  }

  startLimit(onLimit: () => void): void {
    this.limit = setTimeout(onLimit, STREAM_WAIT_LIMIT_MS);
  }

  receive(text: string): void {
    this.pending += text;
    this.startTypewriter();
  }

  private startTypewriter(): void {
    if (this.typewriter !== null) return;
    this.clock.restart();
    this.typewriter = setInterval(() => this.tick(), REPLY_TYPEWRITER_INTERVAL_MS);
  }

  private tick(): void {
    if (this.pending === '') {
      this.stopTypewriter();
      return;
    }
    // A late callback shows the ticks it missed too; the store changes once.
    const { shown, rest } = typewriterSteps(this.pending, this.clock.due());
    this.pending = rest;
    this.reply.content += shown;
    if (this.isActive()) this.chat.getState().updateMessageContent(this.id, shown);
  }

  private stopTypewriter(): void {
    if (this.typewriter !== null) clearInterval(this.typewriter);
    this.typewriter = null;
  }

  /** Resolves once every received piece is shown. */
  async drain(): Promise<void> {
    while (this.pending !== '') {
      this.startTypewriter();
      await new Promise((r) => setTimeout(r, REPLY_TYPEWRITER_INTERVAL_MS));
    }
    this.stopTypewriter();
  }

  dropPending(): void {
    this.pending = '';
    this.stopTypewriter();
  }

  replaceText(text: string, fields: Partial<Message> = {}): void {
    this.notice = true;
    Object.assign(this.reply, fields, { content: text });
    if (this.isActive()) this.chat.getState().updateMessage(this.id, { ...fields, content: text });
  }

  appendText(text: string): void {
    this.notice = true;
    this.reply.content += text;
    if (this.isActive()) this.chat.getState().updateMessageContent(this.id, text);
  }

  showText(text: string): void {
    if (this.isActive()) this.chat.getState().updateMessage(this.id, { content: text });
  }

  /** The headers event in proxy mode: the usage record into the reply and, while open, into the view and totals. */
  applyHeaders(headers: Record<string, string>, settings: SettingsPortState): void {
    const parsed = parseOrvaHeaders(headers);
    const patch = streamedUsagePatch(parsed, this.firstTurn);
    Object.assign(this.reply, patch);
    if (!this.isActive()) return;
    const chat = this.chat.getState();
    if (parsed.tokensSaved > 0) chat.addTokensSaved(parsed.tokensSaved);
    if (parsed.memoryUsage > 0) {
      chat.addMemoryPoint({
        turn: chat.messages.length,
        memory: parsed.memoryUsage,
        ...(parsed.compressionRatio !== 0 ? { compressionRatio: parsed.compressionRatio } : {}),
      });
    }
    if (parsed.balanceAfter !== null) settings.setCreditBalance(parsed.balanceAfter);
    chat.updateMessage(this.id, patch);
  }
}

// One window's turn state: the send guard, the turn being prepared (before
// its placeholder exists), the streamed turn, and the previous turn's stream
// command, which the host may still be running after a stop or the limit.
let sendGuard = false;
let preparing: { stopRequested: boolean } | null = null;
let currentTurn: { turn: StreamedTurn; channels: StreamChannels } | null = null;
let previousStream: Promise<unknown> | null = null;

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

/** The value of `promise`, or `fallback` when it rejects or takes longer than `ms`. */
async function within<T>(promise: Promise<T>, ms: number, fallback: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<T>((resolve) => (timer = setTimeout(() => resolve(fallback), ms)));
  try {
    return await Promise.race([promise.catch(() => fallback), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/** A notice reply of the turn: added and stored; a save request of the prompt writes nothing and says why. */
function noticeReply(convId: string, text: string): void {
  addReply(convId, text);
  void saveReplyToRequestedPath(text, { notice: true });
}

interface Credential {
  proxyMode: boolean;
  key: string;
  endpoint: string;
}

/** The proxy key and address in proxy mode, else the provider key of the model's provider and its address. */
async function chooseCredential(settings: SettingsPortState, modelProvider: string): Promise<Credential> {
  const proxyMode = settings.apiMode === 'orva-credits' || settings.useProxy;
  if (proxyMode) return { proxyMode, key: settings.orvaApiKey, endpoint: settings.orvaEndpoint };
  const usable = settings.providerKeys.filter((e) => e.active && e.key !== '');
  const key = (usable.find((e) => e.provider === modelProvider) ?? usable[0])?.key ?? '';
  if (key === '') return { proxyMode, key, endpoint: '' };
  const provider = await detectProvider(key);
  const endpoint = provider ? ((await getProviderBaseURL(provider)) ?? '') : '';
  return { proxyMode, key, endpoint };
}

/**
 * Sends the input's text as the next turn of the open conversation (a new
 * one when none is open). Does nothing for an empty text, while a turn runs,
 * or while the buy-credits dialog is open (the input keeps its text).
 * Settles when the turn is over; every outcome is a message in the
 * conversation, and it never rejects.
 */
export async function sendChatTurn(input: SendChatTurnInput): Promise<void> {
  const text = input.text.trim();
  if (text === '' || sendGuard || chatPort().chat.getState().isLoading) return;
  rememberSaveRequest(detectSaveToPathIntent(text));
  if (settingsPort().getState().showBuyCreditsModal) return;

  sendGuard = true;
  const preparation = { stopRequested: false };
  preparing = preparation;
  try {
    await runTurn(text, input, preparation);
  } catch (e) {
    console.error('[InputBar] send failed:', e);
  } finally {
    preparing = null;
    chatPort().chat.getState().setLoading(false);
    sendGuard = false;
  }
}

async function runTurn(text: string, input: SendChatTurnInput, preparation: { stopRequested: boolean }): Promise<void> {
  const chat = chatPort().chat;
  // A conversation just opened may still be loading: its history is what
  // the user sees once it is in, so the turn starts after that.
  await chat.getState().whenMessagesLoaded();
  const now = new Date().toISOString();

  // The conversation, and what the store holds of it.
  const before = chat.getState();
  let convId = before.activeConversationId;
  const history = convId === null ? [] : before.messages.filter((m) => m.convId === convId);
  const title = shortConversationTitle(text);
  if (convId === null) {
    convId = crypto.randomUUID();
    before.addConversation({ id: convId, title, createdAt: now, updatedAt: now });
    before.setActiveConversation(convId, { skipLoad: true });
  } else {
    const open = before.conversations.find((c) => c.id === convId);
    if (open && isPlaceholderConversationTitle(open.title) && !history.some((m) => m.role === 'user')) {
      before.renameConversation(convId, title);
    }
  }
  const firstTurn = !history.some((m) => m.role === 'user');

  const userContent = composeUserContent(text, input.files ?? []);
  chat.getState().addMessage({
    id: crypto.randomUUID(),
    convId,
    role: 'user',
    content: userContent,
    tokensSaved: 0,
    recallCount: 0,
    ts: now,
  });
  input.onSent?.();
  try {
    await answerTurn({ convId, history, userContent, firstTurn, preparation });
  } catch (e) {
    // Whatever failed, the conversation says so, like every other outcome.
    console.error('[InputBar] send failed:', e);
    noticeReply(convId, chatText('chat.apiError') + ': ' + errorText(e));
  }
}

interface AnswerTurnInput {
  convId: string;
  history: readonly Message[];
  userContent: string;
  firstTurn: boolean;
  preparation: { stopRequested: boolean };
}

/** From the message list to the stored reply; throws only before a placeholder exists. */
async function answerTurn({ convId, history, userContent, firstTurn, preparation }: AnswerTurnInput): Promise<void> {
  const chat = chatPort().chat;
  const settings = settingsPort().getState();
  const pinnedContent = chatPort().getPinnedContent();
  const messages = buildChatMessages({
    systemPrompt: buildOvdSystemPrompt(settings.language),
    pinnedContent,
    history,
    userContent,
  });

  // Without a catalogue no model can be checked, and saying that the
  // selected one is no longer active would send the user looking in vain.
  if (!chatPort().hasModels()) {
    noticeReply(convId, chatText('chat.modelsUnavailableError'));
    return;
  }
  const modelId = chat.getState().selectedModelId;
  const offered = chatPort()
    .getDisplayableModels()
    .find((m) => m.id === modelId);
  const model = offered && !offered.disabledReason ? offered : undefined;
  if (!model) {
    // An empty balance is the one reason that buying credits mends: it is
    // met as a 402 is, not as a model gone from the list.
    if (offered?.disabledReason === 'low-balance') {
      noticeReply(convId, chatText('chat.insufficientBalance'));
      settings.setShowBuyCreditsModal(true, 'lowBalance');
    } else {
      noticeReply(convId, chatText('chat.modelInactiveError'));
    }
    return;
  }
  const credential = await chooseCredential(settings, model.providerKey);
  if (credential.key === '') {
    noticeReply(convId, chatText(credential.proxyMode ? 'chat.noOrvaKey' : 'chat.noApiKey'));
    return;
  }

  chat.getState().setLoading(true);
  const [auth, billing] = await Promise.all([
    credential.proxyMode
      ? buildOrvaProxyHeaders(credential.key)
      : Promise.resolve({ Authorization: 'Bearer ' + credential.key }),
    within(readBillingSettings(), BILLING_SETTINGS_WAIT_MS, null),
  ]);
  const own = buildChatRequestHeaders({
    budgetLevel: chat.getState().budgetLevel,
    requestId: crypto.randomUUID(),
    conversationId: convId,
    pinnedContextAdded: pinnedContent !== '',
    customerType: billing?.customerType ?? null,
  });

  let channels: StreamChannels;
  try {
    channels = await loadStreamChannels();
  } catch (e) {
    console.warn('[InputBar] stream channels unavailable, sending without streaming:', e);
    if (preparation.stopRequested) {
      noticeReply(convId, chatText('chat.stopped'));
      return;
    }
    await runFallbackTurn({
      endpoint: credential.endpoint,
      apiKey: credential.key,
      messages,
      model: modelId,
      headers: own,
      convId,
      firstTurn,
      proxyMode: credential.proxyMode,
    });
    return;
  }
  if (preparation.stopRequested) {
    noticeReply(convId, chatText('chat.stopped'));
    return;
  }

  await streamTurn({ convId, modelId, firstTurn, credential, auth, own, messages, channels });
}

interface StreamTurnInput {
  convId: string;
  modelId: string;
  firstTurn: boolean;
  credential: Credential;
  auth: Record<string, string>;
  own: ChatRequestHeaders;
  messages: ChatMessage[];
  channels: StreamChannels;
}

async function streamTurn(input: StreamTurnInput): Promise<void> {
  const chat = chatPort().chat;
  const { channels } = input;
  const reply: Message = {
    id: crypto.randomUUID(),
    convId: input.convId,
    role: 'assistant',
    content: '',
    modelUsed: input.modelId,
    tokensSaved: 0,
    recallCount: 0,
    ts: new Date().toISOString(),
  };
  chat.getState().addMessage({ ...reply });
  const turn = new StreamedTurn(reply, input.credential.proxyMode, input.firstTurn, chat);
  currentTurn = { turn, channels };
  // Until the stored reply replaces the placeholder, a load shows the reply as the turn holds it.
  const endLiveReply = showLiveReply(reply);

  const unlisteners: UnlistenFn[] = [];
  try {
    // A stream the host still runs after a stop or the limit would feed this
    // turn's listeners (the events carry no stream identity): its command
    // returns after its last event, so that is waited for, within a bound.
    if (previousStream) await within(previousStream, PREVIOUS_STREAM_WAIT_MS, undefined);

    const registered = await registerListeners(turn, channels, unlisteners);
    if (registered && !turn.stopRequested) {
      turn.startLimit(() => {
        if (turn.reply.content === '' && turn.pending === '') {
          turn.replaceText(chatText('chatErrors.streamTimeout'));
        }
        void abortStream(channels);
        turn.endWait();
      });
      const request = buildStreamRequest({
        endpoint: input.credential.endpoint,
        auth: input.auth,
        own: input.own,
        model: input.modelId,
        messages: input.messages,
      });
      previousStream = channels.streamChatRequest(request).then(
        () => undefined,
        (e: unknown) => {
          if (turn.ended) return;
          turn.replaceText(chatText('chat.apiError') + ': ' + errorText(e));
          turn.endWait();
        },
      );
    } else {
      turn.endWait();
    }
    await turn.waited;
    await turn.drain();
    void saveReplyToRequestedPath(turn.reply.content, { notice: turn.notice });
  } catch (e) {
    console.error('[InputBar] streamed turn failed:', e);
    turn.dropPending();
    turn.replaceText(chatText('chat.apiError') + ': ' + errorText(e));
    turn.endWait();
    void saveReplyToRequestedPath(turn.reply.content, { notice: true });
  } finally {
    for (const unlisten of unlisteners) unlisten();
    currentTurn = null;
  }

  const stored: Message = { ...turn.reply, content: stripTrelmTags(turn.reply.content) };
  // Over the placeholder, in one statement: a read started after the turn sees the reply.
  replaceMessage(stored)
    .catch((e: unknown) => console.warn('[InputBar] Failed to store the reply:', e))
    .finally(endLiveReply);
  void maybeAutoTitle(input.convId);
}

/**
 * Registers the four listeners in order, each awaited, the done listener
 * last, so the command (started after it) cannot emit an event unheard.
 * False when a registration failed: the reply then says why.
 */
async function registerListeners(
  turn: StreamedTurn,
  channels: StreamChannels,
  unlisteners: UnlistenFn[],
): Promise<boolean> {
  const register = async <K extends StreamEventName>(event: K, handler: (payload: HostEvents[K]) => void) => {
    try {
      unlisteners.push(await channels.listen(event, (e) => handler(e.payload)));
      return true;
    } catch (e) {
      console.error(`[InputBar] Failed to register ${event === 'chat-stream-done' ? 'done' : event} listener:`, e);
      turn.replaceText(chatText('chat.apiError') + ': ' + errorText(e));
      return false;
    }
  };
  return (
    (await register('chat-stream-chunk', (payload) => {
      if (turn.ended) return;
      if (turn.stopRequested) {
        // The host missed the stop (it came before the stream cleared its
        // flag): ask again, so it stops at its next piece.
        void abortStream(channels);
        return;
      }
      const text = chunkText(payload);
      if (text !== '') turn.receive(text);
    })) &&
    (await register('chat-stream-headers', (payload) => {
      if (turn.ended || !turn.proxyMode) return;
      turn.applyHeaders(payload, settingsPort().getState());
    })) &&
    (await register('chat-stream-error', (payload) => {
      if (!turn.ended) handleStreamError(turn, payload);
    })) &&
    (await register('chat-stream-done', () => turn.endWait()))
  );
}

async function abortStream(channels: StreamChannels): Promise<void> {
  try {
    await channels.abortChatStream();
  } catch (e) {
    console.warn('[InputBar] abort failed:', e);
  }
}

/**
 * The input's stop button. A reply with no text yet becomes "[Stopped]";
 * the host is asked to stop, and the turn ends with the done event at the
 * stream's next piece (or the limit). Before the stream is started, the
 * turn sends nothing and ends with "[Stopped]".
 */
export async function stopChatTurn(): Promise<void> {
  const running = currentTurn;
  if (!running) {
    if (preparing) preparing.stopRequested = true;
    return;
  }
  const { turn, channels } = running;
  turn.stopRequested = true;
  if (turn.reply.content.trim() === '') {
    turn.dropPending();
    turn.replaceText(chatText('chat.stopped'));
  }
  await abortStream(channels);
}
