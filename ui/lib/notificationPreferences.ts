// The account's low-balance e-mail alerts, stored on the account server; the
// server sends the alerts itself. Neither call fails towards its caller: a
// read that cannot be had is null (the settings tab then shows the defaults
// and treats the endpoint as missing), a write that does not land is false.
import { accountRequest, pickBool } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject } from './json';

export const NOTIFICATION_PREFERENCES_PATH = '/api/me/notification-preferences';

export interface NotificationPreferences {
  emailWarn: boolean;
  emailCritical: boolean;
  emailEmpty: boolean;
  emailBonusHalfBurned: boolean;
}

export const DEFAULT_NOTIFICATION_PREFERENCES: Readonly<NotificationPreferences> = Object.freeze({
  emailWarn: true,
  emailCritical: true,
  emailEmpty: true,
  emailBonusHalfBurned: false,
});

const PREFERENCE_NAMES = Object.keys(DEFAULT_NOTIFICATION_PREFERENCES) as (keyof NotificationPreferences)[];

const isSuccess = (status: number) => status >= 200 && status <= 299;

/**
 * The stored preferences, each member the reply's boolean or, when it is
 * missing, null or not a boolean, its default. Null without a sign-in
 * (nothing is sent), for a status outside 200–299 (404 included), for a
 * body that is not a JSON object, and for any failure.
 */
export async function fetchNotificationPreferences(): Promise<NotificationPreferences | null> {
  try {
    const reply = await accountRequest(await getAccessToken(), NOTIFICATION_PREFERENCES_PATH);
    if (!reply || !isSuccess(reply.status)) return null;
    const body: unknown = JSON.parse(reply.body);
    if (!isJsonObject(body)) return null;
    const preferences = { ...DEFAULT_NOTIFICATION_PREFERENCES };
    for (const name of PREFERENCE_NAMES) preferences[name] = pickBool(body, name) ?? preferences[name];
    return preferences;
  } catch {
    return null;
  }
}

/** Sends all four members; true on a 2xx answer, false otherwise (also signed out, when nothing is sent, and on failure). */
export async function saveNotificationPreferences(preferences: NotificationPreferences): Promise<boolean> {
  try {
    const body: NotificationPreferences = {
      emailWarn: preferences.emailWarn,
      emailCritical: preferences.emailCritical,
      emailEmpty: preferences.emailEmpty,
      emailBonusHalfBurned: preferences.emailBonusHalfBurned,
    };
    const reply = await accountRequest(await getAccessToken(), NOTIFICATION_PREFERENCES_PATH, {
      method: 'PUT',
      body: JSON.stringify(body),
      headers: { 'Content-Type': 'application/json' },
    });
    return reply !== null && isSuccess(reply.status);
  } catch {
    return false;
  }
}
