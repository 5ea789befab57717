// The chat services' texts, in the interface language of the moment.
import { translate, type TranslationKey } from '../../i18n/translations';
import { settingsPort } from '../settingsPort';

export function chatText(key: TranslationKey): string {
  return translate(settingsPort().getState().language, key);
}
