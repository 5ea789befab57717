// The account's standing, fetched once after the calling view mounts.
import { useEffect, useState } from 'react';
import { fetchAccountStatus, type AccountStatus } from '../lib/accountStatus';

export type { AccountStatus, BonusGrant } from '../lib/accountStatus';

/** Null until fetched (and when there is none); it does not refresh while mounted. */
export function useAccountStatus(): AccountStatus | null {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  useEffect(() => {
    let live = true;
    void fetchAccountStatus().then((s) => {
      if (live) setStatus(s);
    });
    return () => {
      live = false;
    };
  }, []);
  return status;
}
