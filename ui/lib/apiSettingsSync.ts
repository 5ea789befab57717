// Keeps the account's preferences in step with the account server.
//
// Placeholder until the account-settings sync lands: `pushApiSettings`
// sends nothing yet. `changeApiMode` and `changeUseProxy` are what the views
// call: they set the store and push the change.
import { settingsPort } from './settingsPort';
import type { ApiMode } from './settingsTypes';

export interface ApiSettingsPatch {
  apiMode?: ApiMode;
  useProxy?: boolean;
}

/** Pushes a changed payment mode or proxy switch to the account server. */
export async function pushApiSettings(_patch: ApiSettingsPatch): Promise<void> {
  // Intentionally empty until the account-settings sync is built.
}

function pushInBackground(patch: ApiSettingsPatch): void {
  void pushApiSettings(patch).catch(() => undefined);
}

/** Sets the payment mode and pushes it; a failed push is silent, the local change stands. */
export function changeApiMode(mode: ApiMode): void {
  settingsPort().getState().setApiMode(mode);
  pushInBackground({ apiMode: mode });
}

/** Sets the proxy switch and pushes it; a failed push is silent, the local change stands. */
export function changeUseProxy(flag: boolean): void {
  settingsPort().getState().setUseProxy(flag);
  pushInBackground({ useProxy: flag });
}
