// The application menu under the title bar, and the frame's keyboard
// shortcuts. One menu is open at a time: a click on its button opens or
// closes it, moving onto another button while one is open opens that one,
// and a press outside, Escape or choosing an entry closes it. The menu never
// takes the keyboard focus, so the Edit entries act on the field the user
// was in.
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { buildConfig } from '../buildConfig';
import { useTranslation, type TranslationKey } from '../i18n/useTranslation';
import { message } from '../lib/host/dialog';
import { runWindowOperation } from '../lib/windowOperation';
import { APP_VERSION } from './appVersion';
import { PRODUCT_NAME } from './brand';
import * as edit from './editActions';
import { isTextEntry, shortcutAction } from './shortcuts';
import { useAgentEntry } from './useAgentEntry';
import { useCustomerType } from './useBillingFacts';
import { useConversationActions } from './useConversationActions';

export type MenuEntry =
  | { kind: 'item'; labelKey: TranslationKey; shortcut?: string; run: () => void; disabled?: boolean }
  | { kind: 'separator' };

export interface Menu {
  id: string;
  labelKey: TranslationKey;
  entries: MenuEntry[];
}

const SEPARATOR: MenuEntry = { kind: 'separator' };

/** The About box's text: the template with product, "v" + version, tagline and the public site. */
export function aboutText(template: string, tagline: string): string {
  return template
    .replace('{product}', PRODUCT_NAME)
    .replace('{version}', `v${APP_VERSION}`)
    .replace('{tagline}', tagline)
    .replace('{website}', buildConfig.OVD_SITE_ORIGIN);
}

function useMenus(): Menu[] {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const agent = useAgentEntry();
  const customerType = useCustomerType();
  const { newConversation, exportConversation } = useConversationActions();
  const go = (to: string) => () => navigate(to);
  const about = () => {
    void message(aboutText(t('menu.aboutTpl'), t('menu.aboutTagline')), { title: t('menu.helpAbout') }).catch(
      (e: unknown) => console.warn('[MenuBar] about box failed:', e),
    );
  };
  return [
    {
      id: 'file',
      labelKey: 'menu.file',
      entries: [
        { kind: 'item', labelKey: 'menu.fileNewChat', shortcut: 'Ctrl+N', run: newConversation },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.fileExport', run: () => void exportConversation() },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.fileExit', shortcut: 'Ctrl+Q', run: () => void runWindowOperation('close') },
      ],
    },
    {
      id: 'edit',
      labelKey: 'menu.edit',
      entries: [
        { kind: 'item', labelKey: 'menu.editUndo', shortcut: 'Ctrl+Z', run: edit.undo },
        { kind: 'item', labelKey: 'menu.editRedo', shortcut: 'Ctrl+Y', run: edit.redo },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.editCut', shortcut: 'Ctrl+X', run: () => void edit.cut() },
        { kind: 'item', labelKey: 'menu.editCopy', shortcut: 'Ctrl+C', run: () => void edit.copy() },
        { kind: 'item', labelKey: 'menu.editPaste', shortcut: 'Ctrl+V', run: () => void edit.paste() },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.editSelectAll', shortcut: 'Ctrl+A', run: edit.selectAll },
      ],
    },
    {
      id: 'view',
      labelKey: 'menu.view',
      entries: [
        { kind: 'item', labelKey: 'menu.viewChat', shortcut: 'Ctrl+1', run: go('/chat') },
        { kind: 'item', labelKey: 'menu.viewLab', shortcut: 'Ctrl+2', run: go('/lab') },
        { kind: 'item', labelKey: 'menu.viewKnowledge', shortcut: 'Ctrl+3', run: go('/knowledge') },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.viewDashboard', run: go('/dashboard') },
        { kind: 'item', labelKey: 'menu.viewCredits', run: go('/credit-balance') },
        { kind: 'item', labelKey: 'menu.viewGreenAi', run: go('/green-ai') },
        { kind: 'item', labelKey: 'menu.viewModels', run: go('/settings?tab=models') },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.viewAnalytics', shortcut: 'Ctrl+4', run: go('/analytics') },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.viewReports', run: go('/reports') },
        { kind: 'item', labelKey: 'menu.viewLogs', run: go('/logs') },
      ],
    },
    {
      id: 'settings',
      labelKey: 'menu.settings',
      entries: [
        { kind: 'item', labelKey: 'menu.profileAccount', run: go('/settings?tab=profile') },
        { kind: 'item', labelKey: 'menu.settingsAppearance', run: go('/settings?tab=appearance') },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.settingsBilling', run: go('/settings?tab=billing') },
        { kind: 'item', labelKey: 'menu.settingsNotifications', run: go('/settings?tab=notifications') },
        { kind: 'item', labelKey: 'menu.settingsProviders', run: go('/settings/providers') },
        ...(customerType === 'api'
          ? [{ kind: 'item', labelKey: 'myApiKeys.title', run: go('/my-api-keys') } satisfies MenuEntry]
          : []),
        SEPARATOR,
        { kind: 'item', labelKey: agent.labelKey, run: agent.open },
      ],
    },
    {
      id: 'help',
      labelKey: 'menu.help',
      entries: [
        { kind: 'item', labelKey: 'menu.helpDocs', run: go('/help') },
        { kind: 'item', labelKey: 'menu.helpShortcuts', run: go('/help#shortcuts') },
        { kind: 'item', labelKey: 'menu.helpDemo', run: go('/help/demo') },
        SEPARATOR,
        { kind: 'item', labelKey: 'menu.helpAbout', run: about },
      ],
    },
  ];
}

/** Installs the frame's shortcuts on the window for as long as the menu bar is shown. */
function useFrameShortcuts(newConversation: () => void): void {
  const navigate = useNavigate();
  const latest = useRef({ navigate, newConversation });
  latest.current = { navigate, newConversation };
  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      const action = shortcutAction(e, isTextEntry(e.target));
      if (!action) return;
      e.preventDefault();
      if (action.kind === 'exit') void runWindowOperation('close');
      else if (action.kind === 'navigate') latest.current.navigate(action.to);
      else latest.current.newConversation();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

const keepFocus = (e: React.MouseEvent) => e.preventDefault();

export function MenuBar() {
  const { t } = useTranslation();
  const menus = useMenus();
  const [open, setOpen] = useState<string | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const { newConversation } = useConversationActions();
  useFrameShortcuts(newConversation);

  useEffect(() => {
    if (open === null) return undefined;
    const onPress = (e: MouseEvent) => {
      if (!bar.current?.contains(e.target as Node)) setOpen(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(null);
    };
    document.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div
      ref={bar}
      role="menubar"
      aria-label={t('titleBar.mainMenu')}
      data-testid="menu-bar"
      className="flex h-8 shrink-0 items-center gap-0.5 border-b border-orva-light-border bg-orva-light-bg px-2 text-[13px] dark:border-orva-dark-border dark:bg-orva-dark-bg"
    >
      {menus.map((menu) => (
        <div key={menu.id} className="relative">
          <button
            type="button"
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={open === menu.id}
            data-testid={`menu-${menu.id}`}
            onMouseDown={keepFocus}
            onClick={() => setOpen(open === menu.id ? null : menu.id)}
            onMouseEnter={() => open !== null && open !== menu.id && setOpen(menu.id)}
            className={`rounded px-2.5 py-1 ${open === menu.id ? 'bg-orva-accent/15 text-orva-accent' : 'hover:bg-black/5 dark:hover:bg-white/10'}`}
          >
            {t(menu.labelKey)}
          </button>
          {open === menu.id && (
            <div
              role="menu"
              aria-label={t(menu.labelKey)}
              className="absolute top-full left-0 z-50 mt-1 min-w-[220px] rounded-md border border-orva-light-border bg-orva-light-surface py-1 shadow-lg dark:border-orva-dark-border dark:bg-orva-dark-surface"
            >
              {menu.entries.map((entry, i) =>
                entry.kind === 'separator' ? (
                  <div key={`sep-${i}`} role="separator" className="my-1 h-px bg-orva-light-border dark:bg-orva-dark-border" />
                ) : (
                  <button
                    key={entry.labelKey}
                    type="button"
                    role="menuitem"
                    disabled={entry.disabled}
                    onMouseDown={keepFocus}
                    onClick={() => {
                      setOpen(null);
                      entry.run();
                    }}
                    className="flex w-full items-center justify-between gap-6 px-3 py-1.5 text-left hover:bg-orva-accent/10 disabled:opacity-40 disabled:hover:bg-transparent"
                  >
                    <span>{t(entry.labelKey)}</span>
                    {entry.shortcut && (
                      <span className="font-mono text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{entry.shortcut}</span>
                    )}
                  </button>
                ),
              )}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
