// The compression budget of the next turn, 1 (strongest savings) to 5
// (fastest), sent as "X-Orva-Budget".
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';

const LEVEL_KEYS: readonly TranslationKey[] = [
  'chat.budgetLevel1',
  'chat.budgetLevel2',
  'chat.budgetLevel3',
  'chat.budgetLevel4',
  'chat.budgetLevel5',
];

export function BudgetSlider() {
  const { t } = useTranslation();
  const level = useChatStore((s) => s.budgetLevel);
  const setBudgetLevel = useChatStore((s) => s.setBudgetLevel);
  const text = t(LEVEL_KEYS[level - 1] ?? 'chat.budgetLevel3');
  return (
    <div className="flex items-center gap-3 px-6 pb-3 text-xs text-orva-light-muted dark:text-orva-dark-muted" title={text}>
      <span>{t('chat.budgetSaving')}</span>
      <input
        type="range"
        min={1}
        max={5}
        step={1}
        value={level}
        aria-label={t('chat.budgetSaving') + ' – ' + t('chat.budgetPerformance')}
        aria-valuetext={text}
        data-testid="budget-slider"
        onChange={(e) => setBudgetLevel(Number(e.target.value))}
        className="w-40 accent-orva-accent"
      />
      <span>{t('chat.budgetPerformance')}</span>
      <span className="font-mono text-orva-light-text dark:text-orva-dark-text">{level}</span>
    </div>
  );
}
