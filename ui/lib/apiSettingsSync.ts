// Keeps the account's preferences in step with the account server.
//
// Placeholder until the account-settings sync lands: the settings store
// calls `pushApiSettings` after a change of payment mode or proxy switch,
// and this version sends nothing.

export interface ApiSettingsPatch {
  apiMode?: 'orva-credits' | 'own-key';
  useProxy?: boolean;
}

/** Pushes a changed payment mode or proxy switch to the account server. */
export async function pushApiSettings(_patch: ApiSettingsPatch): Promise<void> {
  // Intentionally empty until the account-settings sync is built.
}
