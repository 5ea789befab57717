// Opening an address with the system's default handler (the shell plug-in).
// The host accepts only mailto:, tel:, http: and https: addresses.
import { call } from './channel';

export function openWithShell(target: string): Promise<null> {
  return call('plugin:shell|open', { path: target });
}
