// The answer's trust details: who answered, the confidence, the alignment
// checks, where the data came from and the process. Every text from the
// proxy is shown as text; only http and https sources become links.
import type { ReactNode } from 'react';
import {
  AlertTriangle,
  Brain,
  Check,
  CheckCircle2,
  FileText,
  Globe,
  Info,
  Link as LinkIcon,
  MinusCircle,
  Pin,
  ShieldCheck,
  X,
  XCircle,
} from 'lucide-react';
import { useTranslation, type TranslationKey } from '../../../i18n/useTranslation';
import type { QrnData, QrnSource } from '../../../lib/chatTypes';
import { describeQrnCompliance, formatModelDisplayName, isWebAddress, qrnLevelKey, qrnScoreColor, type QrnIcon } from './trustFigures';

export interface QrnPanelProps {
  qrnData: QrnData;
  modelUsed?: string;
  recallCount?: number;
  recallKeywords?: string[];
  onClose(): void;
}

const CHECK_LABELS: Record<string, TranslationKey> = {
  confabulation: 'qrn.confabulation',
  topic_drift: 'qrn.topicDrift',
  injection: 'qrn.injection',
  fact_integrity: 'qrn.factIntegrity',
};

const SOURCE_LABELS: Record<string, TranslationKey> = {
  recall: 'qrn.sourceRecall',
  pinned_fact: 'qrn.sourcePinnedFact',
  citation: 'qrn.sourceCitation',
  web: 'qrn.sourceWeb',
  document: 'qrn.sourceDocument',
};

function checkLabel(name: string, t: (key: TranslationKey) => string): string {
  const key = Object.hasOwn(CHECK_LABELS, name) ? CHECK_LABELS[name] : undefined;
  return key ? t(key) : String(name).replace(/_/g, ' ');
}

function StatusIcon({ icon }: { icon: QrnIcon | string }) {
  switch (icon) {
    case 'passed':
      return <CheckCircle2 size={12} className="shrink-0 text-orva-success" data-icon="passed" />;
    case 'flagged':
      return <AlertTriangle size={12} className="shrink-0 text-orva-warning" data-icon="flagged" />;
    case 'failed':
      return <XCircle size={12} className="shrink-0 text-orva-danger" data-icon="failed" />;
    default:
      return <MinusCircle size={12} className="shrink-0 text-orva-light-muted dark:text-orva-dark-muted" data-icon="neutral" />;
  }
}

function SourceTypeIcon({ type }: { type: string }) {
  const props = { size: 12, className: 'shrink-0', 'aria-hidden': true } as const;
  if (type === 'recall') return <Brain {...props} />;
  if (type === 'pinned_fact') return <Pin {...props} />;
  if (type === 'web' || type === 'citation') return <Globe {...props} />;
  if (type === 'document') return <FileText {...props} />;
  return <LinkIcon {...props} />;
}

function SourceRow({ source }: { source: QrnSource }) {
  const { t } = useTranslation();
  let content: ReactNode;
  if (typeof source.url === 'string' && source.url !== '') {
    content = isWebAddress(source.url) ? (
      <a href={source.url} target="_blank" rel="noopener noreferrer" className="text-orva-accent underline hover:no-underline" data-testid="qrn-source-link">
        {source.title || source.url}
      </a>
    ) : (
      <span className="break-all" data-testid="qrn-source-text">{source.url}</span>
    );
  } else {
    let text: string;
    if (source.type === 'recall' && source.turn !== undefined) text = `${t('qrn.sourceRecall')} ${source.turn}`;
    else if (source.type === 'pinned_fact') text = `${t('qrn.sourcePinnedFact')}: ${source.category ?? ''} ${source.value ?? ''}`.trimEnd();
    else text = t((Object.hasOwn(SOURCE_LABELS, source.type) ? SOURCE_LABELS[source.type] : undefined) ?? 'qrn.sources');
    const keywords = Array.isArray(source.keywords) && source.keywords.length > 0 ? ` (${source.keywords.join(', ')})` : '';
    content = <span data-testid="qrn-source-text">{text + keywords}</span>;
  }
  return (
    <li className="flex items-center gap-1.5" data-testid="qrn-source">
      <SourceTypeIcon type={source.type} />
      {content}
    </li>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="mt-2">
      <h5 className="mb-0.5 text-[10px] font-semibold uppercase tracking-wide text-orva-light-muted dark:text-orva-dark-muted">{title}</h5>
      {children}
    </section>
  );
}

export function QrnPanel({ qrnData, modelUsed, recallCount, recallKeywords, onClose }: QrnPanelProps) {
  const { t } = useTranslation();
  const confidence = qrnData.confidence;
  const colour = qrnScoreColor(confidence);
  const answerFrom = qrnData.source || modelUsed;
  const compliance = describeQrnCompliance(qrnData.alignment, qrnData.sourceCount, qrnData.compliance);
  const keywords = recallKeywords ?? [];
  const matchedOn = keywords.length > 0 ? <p data-testid="qrn-matched-on">{t('qrn.matchedOn') + ': ' + keywords.join(', ')}</p> : null;

  let dataFrom: ReactNode;
  if (qrnData.dataSource) {
    const label =
      qrnData.dataSourceLabel ||
      t(qrnData.dataSource === 'training-data' ? 'qrn.modelKnowledge' : qrnData.dataSource === 'trelm-memory' ? 'qrn.trelmMemory' : 'qrn.dataMixed');
    const breakdown = qrnData.dataSourceBreakdown;
    dataFrom = (
      <>
        <p className="flex items-center gap-1.5" data-testid="qrn-data-source">
          {qrnData.dataSource === 'training-data' ? <Info size={12} aria-hidden="true" /> : <Brain size={12} aria-hidden="true" />}
          {label}
        </p>
        {breakdown && (
          <p data-testid="qrn-breakdown">{'TRELM ' + breakdown.trelm_pct + '% / ' + t('qrn.training') + ' ' + breakdown.training_pct + '%'}</p>
        )}
        {qrnData.dataSource !== 'training-data' && matchedOn}
      </>
    );
  } else if (qrnData.sources.length > 0) {
    dataFrom = (
      <>
        <ul className="space-y-0.5">
          {qrnData.sources.map((s, i) => (
            <SourceRow key={i} source={s} />
          ))}
        </ul>
        {qrnData.sourcesStatus === 'validated' && (
          <p className="mt-0.5 flex items-center gap-1 text-orva-success" data-testid="qrn-sources-validated">
            <Check size={12} aria-hidden="true" />
            {t('qrn.sourcesValidated')}
          </p>
        )}
      </>
    );
  } else if (recallCount !== undefined && recallCount > 0) {
    dataFrom = (
      <>
        <p className="flex items-center gap-1.5" data-testid="qrn-data-source">
          <Brain size={12} aria-hidden="true" />
          {t('qrn.trelmMemory') + ' (' + recallCount + ')'}
        </p>
        {matchedOn}
      </>
    );
  } else {
    dataFrom = (
      <p className="flex items-center gap-1.5" data-testid="qrn-data-source">
        <Info size={12} aria-hidden="true" />
        {t('qrn.modelKnowledge')}
      </p>
    );
  }

  return (
    <div
      className="w-72 rounded-md border border-orva-light-border bg-orva-light-bg p-3 text-xs text-orva-light-text shadow-lg dark:border-orva-dark-border dark:bg-orva-dark-bg dark:text-orva-dark-text"
      data-testid="qrn-panel"
    >
      <header className="flex items-center gap-1.5">
        <ShieldCheck size={14} style={{ color: colour }} aria-hidden="true" />
        <h4 className="font-semibold">{t('qrn.title')}</h4>
        <button
          type="button"
          aria-label={t('qrn.close')}
          title={t('qrn.close')}
          onClick={onClose}
          className="ml-auto text-orva-light-muted hover:text-orva-accent dark:text-orva-dark-muted"
          data-testid="qrn-close"
        >
          <X size={14} />
        </button>
      </header>
      {answerFrom && (
        <Section title={t('qrn.answerFrom')}>
          <p data-testid="qrn-answer-from">{formatModelDisplayName(answerFrom)}</p>
        </Section>
      )}
      <Section title={t('qrn.confidence')}>
        <p data-testid="qrn-confidence">
          {confidence + '% — '}
          <span style={{ color: colour }}>{t(qrnLevelKey(confidence))}</span>
        </p>
        <div className="mt-1 h-1.5 overflow-hidden rounded-full bg-orva-light-border dark:bg-orva-dark-border">
          <div className="h-full" style={{ width: `${Math.min(100, Math.max(0, confidence))}%`, backgroundColor: colour }} data-testid="qrn-bar" />
        </div>
      </Section>
      <Section title={t('qrn.alignment')}>
        <p className="flex items-center gap-1.5" data-testid="qrn-compliance">
          <StatusIcon icon={compliance.icon} />
          {t(compliance.key)}
        </p>
        {qrnData.alignmentChecks.length > 0 && (
          <ul className="mt-0.5 space-y-0.5">
            {qrnData.alignmentChecks.map((c, i) => (
              <li key={i} className="flex items-center gap-1.5" data-testid="qrn-check">
                <StatusIcon icon={c.status} />
                <span>{checkLabel(c.name, t)}</span>
                {typeof c.value === 'number' && <span className="ml-auto">{(c.value * 100).toFixed(0) + '%'}</span>}
              </li>
            ))}
          </ul>
        )}
      </Section>
      <Section title={t('qrn.dataFrom')}>{dataFrom}</Section>
      {qrnData.processSteps.length > 0 && (
        <Section title={t('qrn.process')}>
          <ul className="space-y-0.5">
            {qrnData.processSteps.map((step, i) => (
              <li key={i} className="flex items-center gap-1.5" data-testid="qrn-step">
                <Check size={12} className="text-orva-success" aria-hidden="true" />
                {String(step).replace(/_/g, ' ')}
              </li>
            ))}
          </ul>
        </Section>
      )}
      <footer className="mt-2.5 flex items-center border-t border-orva-light-border pt-1.5 text-[10px] text-orva-light-muted dark:border-orva-dark-border dark:text-orva-dark-muted">
        <span>{t('qrn.poweredBy')}</span>
        <button type="button" onClick={onClose} className="ml-auto text-orva-accent hover:underline" data-testid="qrn-close-link">
          {t('qrn.close')}
        </button>
      </footer>
    </div>
  );
}
