// The X in the corner of a dialog or card: a real button labelled "Close"
// (the label is also its tooltip). The caller places it.
import { X } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';

export function CloseButton({ onClick, className = '', size = 18 }: { onClick: () => void; className?: string; size?: number }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-label={t('common.close')}
      title={t('common.close')}
      onClick={onClick}
      className={`rounded-md p-1 focus-visible:outline-2 focus-visible:outline-orva-accent ${className}`}
    >
      <X size={size} aria-hidden />
    </button>
  );
}
