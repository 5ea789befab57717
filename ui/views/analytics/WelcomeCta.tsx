// In place of the scaling proof before the first message: what blocks the
// first message and where to fix it, or a button that sends a welcome
// prompt through the chat. Whether that first message was sent is judged
// by the stored messages, not by the few the chat store holds (none after
// a reload): a user who has chatted before is told how the graph fills in.
import { KeyRound, MessageSquarePlus, PlugZap, Wallet, type LucideIcon } from 'lucide-react';
import { useNavigate } from 'react-router-dom';
import type { TranslationKey } from '../../i18n/translations';
import { useBillingSettings } from '../../hooks/useBillingSettings';
import { useLoadOnce } from '../../hooks/useLoadOnce';
import { useTranslation } from '../../i18n/useTranslation';
import { hasSentMessages } from '../../lib/persistence';
import { useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { welcomeBlocker, type WelcomeBlocker } from './analyticsFigures';

const BLOCKERS: Record<
  WelcomeBlocker,
  { icon: LucideIcon; title: TranslationKey; body: TranslationKey; button: TranslationKey; to: string; danger: boolean }
> = {
  noOrvaConnection: {
    icon: PlugZap,
    title: 'welcomeCta.noOrvaTitle',
    body: 'welcomeCta.noOrvaBody',
    button: 'welcomeCta.fixGoToSettings',
    to: '/settings?tab=api-mode',
    danger: false,
  },
  noProviderKey: {
    icon: KeyRound,
    title: 'welcomeCta.noProviderKeyTitle',
    body: 'welcomeCta.noProviderKeyBody',
    button: 'welcomeCta.fixGoToSettings',
    to: '/settings?tab=api-mode',
    danger: false,
  },
  zeroBalance: {
    icon: Wallet,
    title: 'welcomeCta.zeroBalanceTitle',
    body: 'welcomeCta.zeroBalanceBody',
    button: 'welcomeCta.fixBuyCredits',
    to: '/credit-balance',
    danger: true,
  },
};

export function WelcomeCta() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const messages = useChatStore((s) => s.messages);
  const setPendingSeedPrompt = useChatStore((s) => s.setPendingSeedPrompt);
  const apiMode = useSettingsStore((s) => s.apiMode);
  const isConnectedToOrvaco = useSettingsStore((s) => s.isConnectedToOrvaco);
  const creditBalance = useSettingsStore((s) => s.creditBalance);
  const providerKeys = useSettingsStore((s) => s.providerKeys);
  const { lowBalanceCriticalUsd } = useBillingSettings();
  const stored = useLoadOnce(hasSentMessages);

  if (messages.some((m) => m.role === 'user') || stored.data === true) {
    return (
      <div data-testid="welcome-cta" data-state="chatted" className="flex h-full items-center justify-center px-6 text-center">
        <p className="max-w-md text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('scalingProof.waitingForTurns')}</p>
      </div>
    );
  }
  // Nothing until the stored messages have answered, so a returning user never sees the first-message call.
  if (stored.loading) return null;
  const blocker = welcomeBlocker({ apiMode, isConnectedToOrvaco, creditBalance, providerKeys });

  if (blocker) {
    const b = BLOCKERS[blocker];
    const tone = b.danger ? 'text-orva-danger' : 'text-orva-warning';
    return (
      <div data-testid="welcome-cta" data-blocker={blocker} className="flex h-full flex-col items-center justify-center gap-2 px-6 text-center">
        <b.icon size={28} aria-hidden className={tone} />
        <h3 className={`text-sm font-semibold ${tone}`}>{t(b.title)}</h3>
        <p className="max-w-md text-xs text-orva-light-muted dark:text-orva-dark-muted">{t(b.body)}</p>
        <button
          type="button"
          onClick={() => navigate(b.to)}
          className={`mt-1 rounded-lg px-4 py-1.5 text-sm font-semibold ${b.danger ? 'bg-orva-danger text-white' : 'fill-accent'}`}
        >
          {t(b.button)}
        </button>
      </div>
    );
  }

  const lowBalance =
    apiMode === 'orva-credits' && lowBalanceCriticalUsd !== null && creditBalance > 0 && creditBalance < lowBalanceCriticalUsd;
  const send = () => {
    setPendingSeedPrompt({ text: t('scalingProof.welcomePrompt'), autoSend: true });
    navigate('/chat');
  };
  return (
    <div data-testid="welcome-cta" className="flex h-full flex-col items-center justify-center gap-2 px-6 text-center">
      <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('scalingProof.waitingForData')}</p>
      <button
        type="button"
        onClick={send}
        className="inline-flex items-center gap-2 rounded-lg fill-accent-button px-4 py-2 text-sm font-semibold"
      >
        <MessageSquarePlus size={16} aria-hidden />
        {t('scalingProof.sendWelcomeCta')}
      </button>
      <p className="max-w-md text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('scalingProof.sendWelcomeHint')}</p>
      {lowBalance && <p className="text-xs text-orva-warning">{t('welcomeCta.lowBalanceHeadsUp')}</p>}
    </div>
  );
}
