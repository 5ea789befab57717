// Page help: the built-in table of every page's help, the matcher that finds
// a page's entry, and the manual built from the table.
export type {
  ManualGroup,
  PageHelpBlock,
  PageHelpEntry,
  PageHelpIconName,
  PageHelpSection,
  PageHelpShortcut,
} from './types';
export { MANUAL_GROUPS, PAGE_HELP } from './table';
export { findPageHelp, matchRoutePattern, pageHelpForRoute, pickLanguageBlock } from './match';
export { splitHelpBody, type HelpTextBlock } from './body';
export { MANUAL_LANGUAGES, manualChapters, renderManual, type ManualChapter, type ManualLanguage } from './manual';
