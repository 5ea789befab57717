// The prompt presets of the quick-command menu (chat and quick chat). The
// prefixes are sent in English whatever the interface language.
import type { TranslationKey } from '../../i18n/useTranslation';

export interface QuickCommand {
  id: string;
  labelKey: TranslationKey;
  descriptionKey: TranslationKey | null;
  prefix: string;
}

export const QUICK_COMMANDS: readonly QuickCommand[] = [
  { id: 'brief', labelKey: 'chat.cmdBrief', descriptionKey: 'chat.cmdBriefDesc', prefix: 'Answer briefly in 1-2 sentences: ' },
  { id: 'detailed', labelKey: 'chat.cmdDetailed', descriptionKey: 'chat.cmdDetailedDesc', prefix: 'Give a thorough, detailed explanation: ' },
  { id: 'bullets', labelKey: 'chat.cmdBullets', descriptionKey: 'chat.cmdBulletsDesc', prefix: 'Answer in bullet points: ' },
  { id: 'code', labelKey: 'chat.cmdCode', descriptionKey: 'chat.cmdCodeDesc', prefix: 'Give only the code, no explanation: ' },
  { id: 'explain', labelKey: 'chat.cmdExplain', descriptionKey: 'chat.cmdExplainDesc', prefix: 'Explain this simply for a beginner: ' },
  { id: 'translate-en', labelKey: 'chat.cmdTranslateEn', descriptionKey: null, prefix: 'Translate the following to English: ' },
  { id: 'translate-nb', labelKey: 'chat.cmdTranslateNb', descriptionKey: null, prefix: 'Translate the following to Norwegian: ' },
  { id: 'summarize', labelKey: 'chat.cmdSummarize', descriptionKey: 'chat.cmdSummarizeDesc', prefix: 'Summarize the key points: ' },
  {
    id: 'fix-grammar',
    labelKey: 'chat.cmdFixGrammar',
    descriptionKey: 'chat.cmdFixGrammarDesc',
    prefix: 'Fix the grammar and spelling in this text, return only the corrected version: ',
  },
];
