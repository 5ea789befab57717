// The conversation's savings line in the chat header: tokens and money saved
// and how much further the money went; in direct mode a warning and the way
// back to the proxy instead.
import { useTranslation } from '../../../i18n/useTranslation';
import { formattingLocale } from '../../../i18n/locale';
import { changeApiMode } from '../../../lib/apiSettingsSync';
import { formatFixed, formatInteger } from '../../../lib/format';
import { useCurrency } from '../../../hooks/useCurrency';
import { useChatStore } from '../../../store/chatStore';
import { useSettingsStore } from '../../../store/settingsStore';
import { conversationSavings, isProxyMode } from './savingsFigures';
import { MARKS } from './marks';

export function ConversationSavingsBar() {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const apiMode = useSettingsStore((s) => s.apiMode);
  const useProxy = useSettingsStore((s) => s.useProxy);
  const messages = useChatStore((s) => s.messages);
  const activeId = useChatStore((s) => s.activeConversationId);

  if (!isProxyMode(apiMode, useProxy)) {
    return (
      <div className="flex items-center gap-2 text-xs text-orva-warning" data-testid="conversation-savings" data-state="direct">
        <span>{t('chat.proxyDisabled')}</span>
        <button type="button" className="text-orva-accent underline hover:no-underline" onClick={() => changeApiMode('orva-credits')} data-testid="enable-proxy">
          {t('chat.enableProxy')}
        </button>
      </div>
    );
  }

  const counted = activeId === null ? messages : messages.filter((m) => m.convId === activeId);
  const { tokens, money, multiplier } = conversationSavings(counted);
  const locale = formattingLocale(language);
  return (
    <div className="flex flex-wrap items-center gap-x-2 text-xs text-orva-light-muted dark:text-orva-dark-muted" data-testid="conversation-savings">
      <span>
        <span className="font-medium text-orva-success">{MARKS.plus + formatInteger(tokens, locale)}</span> {t('chat.savingsInConv')}
      </span>
      <span aria-hidden="true">{MARKS.separator}</span>
      <span>
        <span className="font-medium text-orva-success">{formatCostPrecise(money)}</span> {t('chat.costInConv')}
      </span>
      {multiplier !== null && (
        <>
          <span aria-hidden="true">{MARKS.separator}</span>
          <span title={t('chat.multiplierTooltip')} data-testid="savings-multiplier">
            <span className="font-medium text-orva-accent">{formatFixed(multiplier, 2, locale) + MARKS.times}</span> {t('chat.multiplierLonger')}
          </span>
        </>
      )}
    </div>
  );
}
