// The page-help drawer: the help of the current page from PAGE_HELP, at the
// right edge over a dimmed backdrop, with its F1 key. Mounted once by the
// application layout, so neither exists outside it. The entry is found again
// at every change of the path, so the drawer follows navigation; it closes
// through F1, Escape, the backdrop, its close button and its links.
import { ArrowRight, ExternalLink, Keyboard, Lightbulb, X } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { Link, useLocation } from 'react-router-dom';
import { useHelpHotkey } from '../../hooks/useHelpHotkey';
import { useTranslation } from '../../i18n/useTranslation';
import { findPageHelp, pageHelpForRoute, pickLanguageBlock, type PageHelpBlock } from '../../lib/pageHelp';
import { useHelpPanelStore } from '../../store/helpPanelStore';
import { PageHelpIcon } from './PageHelpIcon';
import { PageHelpText } from './PageHelpText';

const HELP_CENTRE = '/help';
const MUTED = 'text-orva-light-muted dark:text-orva-dark-muted';
const LINK = 'inline-flex items-center gap-1.5 text-orva-accent hover:underline focus-visible:underline';

export function PageHelpPanel() {
  useHelpHotkey();
  const isOpen = useHelpPanelStore((s) => s.isOpen);
  const closeHelp = useHelpPanelStore((s) => s.closeHelp);
  // Leaving the layout (a logout) leaves the drawer closed for the next sign-in.
  useEffect(() => closeHelp, [closeHelp]);
  return isOpen ? <PageHelpDrawer /> : null;
}

/** Mounted only while the drawer is open, so its Escape key is too. */
function PageHelpDrawer() {
  const { t, language } = useTranslation();
  const { pathname } = useLocation();
  const closeHelp = useHelpPanelStore((s) => s.closeHelp);
  const closeButton = useRef<HTMLButtonElement>(null);
  const entry = findPageHelp(pathname);
  const block = entry ? pickLanguageBlock(entry, language) : null;

  useEffect(() => {
    closeButton.current?.focus();
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      closeHelp();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [closeHelp]);

  const fullHelpLink = (
    <Link to={HELP_CENTRE} onClick={closeHelp} className={LINK}>
      <ExternalLink size={13} aria-hidden />
      {t('pageHelp.openFullHelp')}
    </Link>
  );

  return (
    <div data-testid="page-help" className="fixed inset-0 z-40">
      <div
        data-testid="page-help-backdrop"
        aria-hidden
        onClick={closeHelp}
        className="absolute inset-0 bg-black/20 dark:bg-black/40"
      />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t('pageHelp.drawerLabel')}
        className="absolute inset-y-0 right-0 flex w-[420px] max-w-[90%] flex-col border-l border-orva-light-border bg-orva-light-bg text-orva-light-text shadow-2xl transition-transform duration-200 ease-out starting:translate-x-full dark:border-orva-dark-border dark:bg-orva-dark-surface dark:text-orva-dark-text"
      >
        <header className="flex items-start gap-3 border-b border-orva-light-border px-5 py-3 dark:border-orva-dark-border">
          <PageHelpIcon name={entry?.icon ?? 'help-circle'} size={20} className="mt-0.5" />
          <div className="min-w-0 flex-1">
            <h2 className="truncate text-base font-semibold">{block?.title ?? t('pageHelp.noHelpTitle')}</h2>
            <p className={`truncate font-mono text-xs ${MUTED}`}>{entry?.route ?? pathname}</p>
          </div>
          <button
            ref={closeButton}
            type="button"
            aria-label={t('pageHelp.close')}
            title={t('pageHelp.close')}
            onClick={closeHelp}
            className={`-mr-1 inline-flex h-7 w-7 shrink-0 items-center justify-center rounded hover:bg-black/5 dark:hover:bg-white/10 ${MUTED}`}
          >
            <X size={16} aria-hidden />
          </button>
        </header>

        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
          {block ? (
            <EntryBody block={block} language={language} onLeave={closeHelp} />
          ) : (
            <div className="flex flex-col items-center gap-3 py-10 text-center">
              <PageHelpIcon name="help-circle" size={32} />
              <p className={`text-sm leading-relaxed ${MUTED}`}>{t('pageHelp.noHelpBody')}</p>
              <Link to={HELP_CENTRE} onClick={closeHelp} className={`${LINK} text-sm font-medium`}>
                {t('pageHelp.openFullHelp')}
              </Link>
            </div>
          )}
        </div>

        <footer className="flex items-center justify-between gap-3 border-t border-orva-light-border px-5 py-2.5 text-xs dark:border-orva-dark-border">
          <span className={MUTED}>{t('pageHelp.footerHint')}</span>
          {fullHelpLink}
        </footer>
      </div>
    </div>
  );
}

function Heading({ icon, children }: { icon?: ReactNode; children: ReactNode }) {
  return (
    <h3 className={`mb-2 flex items-center gap-1.5 text-xs font-semibold tracking-wide uppercase ${MUTED}`}>
      {icon}
      {children}
    </h3>
  );
}

function EntryBody({ block, language, onLeave }: { block: PageHelpBlock; language: string; onLeave: () => void }) {
  const { t } = useTranslation();
  // A related link is titled by the entry of exactly that route, else by the path.
  const relatedTitle = (route: string): string => {
    const related = pageHelpForRoute(route);
    return related ? pickLanguageBlock(related, language).title : route;
  };
  return (
    <div className="flex flex-col gap-5">
      <p className={`text-sm leading-relaxed ${MUTED}`}>{block.intro}</p>

      {block.sections.map((section, i) => (
        <section key={i}>
          <Heading>{section.heading}</Heading>
          <PageHelpText body={section.body} />
        </section>
      ))}

      {block.tips && block.tips.length > 0 && (
        <section className="rounded-lg border border-orva-accent/30 bg-orva-accent/10 px-4 py-3">
          <h3 className="mb-2 flex items-center gap-1.5 text-sm font-semibold text-orva-accent">
            <Lightbulb size={15} aria-hidden />
            {t('pageHelp.tipsHeading')}
          </h3>
          <ul className="flex list-disc flex-col gap-1 pl-5 text-sm leading-relaxed marker:text-orva-accent">
            {block.tips.map((tip, i) => (
              <li key={i}>{tip}</li>
            ))}
          </ul>
        </section>
      )}

      {block.shortcuts && block.shortcuts.length > 0 && (
        <section>
          <Heading icon={<Keyboard size={14} aria-hidden />}>{t('pageHelp.shortcutsHeading')}</Heading>
          <dl className="flex flex-col gap-1.5 text-sm">
            {block.shortcuts.map((s) => (
              <div key={s.keys} className="flex items-baseline gap-3">
                <dt className="shrink-0">
                  <kbd className="rounded border border-orva-light-border bg-orva-light-surface px-1.5 py-0.5 font-mono text-xs dark:border-orva-dark-border dark:bg-orva-dark-bg">
                    {s.keys}
                  </kbd>
                </dt>
                <dd className={MUTED}>{s.description}</dd>
              </div>
            ))}
          </dl>
        </section>
      )}

      {block.related && block.related.length > 0 && (
        <section className="border-t border-orva-light-border pt-4 dark:border-orva-dark-border">
          <Heading>{t('pageHelp.relatedHeading')}</Heading>
          <ul className="flex flex-col gap-1.5 text-sm">
            {block.related.map((route) => (
              <li key={route}>
                <Link to={route} onClick={onLeave} className={LINK}>
                  <ArrowRight size={14} aria-hidden />
                  {relatedTitle(route)}
                </Link>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
