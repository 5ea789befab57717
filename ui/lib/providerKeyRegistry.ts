// The copy of the user's own provider keys on OrvaCo's account server.
//
// Placeholder until the registry client lands: every call answers as the
// registry does when the server cannot be reached (null, or false for a
// delete), so the settings store keeps its local state.

export interface RemoteProviderKey {
  provider: string;
  keyPrefix: string;
  active: boolean;
  lastTestedAt: string | null;
  lastTestStatus: string | null;
  balanceUsd: number | null;
  balanceCheckedAt: string | null;
  balanceStatus: string | null;
  createdAt: string;
  updatedAt: string;
}

export async function listRemoteProviderKeys(): Promise<RemoteProviderKey[] | null> {
  return null;
}

export async function createRemoteProviderKey(_provider: string, _key: string): Promise<RemoteProviderKey | null> {
  return null;
}

export async function updateRemoteProviderKey(
  _provider: string,
  _patch: { key?: string; active?: boolean },
): Promise<RemoteProviderKey | null> {
  return null;
}

export async function deleteRemoteProviderKey(_provider: string): Promise<boolean> {
  return false;
}
