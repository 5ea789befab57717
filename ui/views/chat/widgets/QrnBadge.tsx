// The answer's trust level as a badge in its colour; a click opens the
// details, as a popover above the badge or, in demo mode, inline and open
// from the start.
import { useState } from 'react';
import { useTranslation } from '../../../i18n/useTranslation';
import type { QrnData } from '../../../lib/chatTypes';
import { useSettingsStore } from '../../../store/settingsStore';
import { QrnPanel } from './QrnPanel';
import { qrnLevelKey, qrnScoreColor } from './trustFigures';
import { MARKS } from './marks';
import { useRevealWhenOpen } from './useRevealWhenOpen';

export interface QrnBadgeProps {
  qrnData?: QrnData;
  modelUsed?: string;
  recallCount?: number;
  recallKeywords?: string[];
}

export function QrnBadge({ qrnData, modelUsed, recallCount, recallKeywords }: QrnBadgeProps) {
  const { t } = useTranslation();
  const demoMode = useSettingsStore((s) => s.demoMode);
  const [open, setOpen] = useState(demoMode);
  const popover = useRevealWhenOpen<HTMLDivElement>(open && !demoMode);
  if (qrnData === undefined || !(qrnData.confidence > 0)) return null;
  const colour = qrnScoreColor(qrnData.confidence);
  const panel = open && (
    <QrnPanel qrnData={qrnData} modelUsed={modelUsed} recallCount={recallCount} recallKeywords={recallKeywords} onClose={() => setOpen(false)} />
  );
  return (
    <div className="relative text-xs" data-testid="qrn-badge" data-layout={demoMode ? 'inline' : 'popover'}>
      <button
        type="button"
        aria-expanded={open}
        title={t('qrn.clickForDetails')}
        onClick={() => setOpen((o) => !o)}
        className="rounded-full px-2 py-0.5 font-medium"
        style={{ color: colour, backgroundColor: `${colour}20` }}
        data-testid="qrn-toggle"
      >
        {MARKS.lock + ' ' + t(qrnLevelKey(qrnData.confidence))}
      </button>
      {panel &&
        (demoMode ? (
          <div className="mt-1.5">{panel}</div>
        ) : (
          <div ref={popover} className="absolute bottom-full left-0 z-20 mb-1">
            {panel}
          </div>
        ))}
    </div>
  );
}
