// The web-storage entry of the settings store. Its own module, so the page's
// entry can read the stored appearance before the store's code has loaded.
export const SETTINGS_STORAGE_KEY = 'ovd-settings';
