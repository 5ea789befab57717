// Test-only stand-in for the three credential commands, used while the
// harness answers them with "not available in this build". Same argument
// names and answers: store_credential {key, value} → null,
// get_credential {key} → the value or null, delete_credential {key} → null
// (a missing entry is no failure).
export function createCredentialStandIn(): { call(cmd: string, args: Record<string, unknown>): Promise<string> } {
  const entries = new Map<string, string>();
  return {
    async call(cmd, args) {
      const key = String(args.key);
      switch (cmd) {
        case 'store_credential':
          entries.set(key, String(args.value));
          return 'null';
        case 'get_credential':
          return JSON.stringify(entries.get(key) ?? null);
        case 'delete_credential':
          entries.delete(key);
          return 'null';
        default:
          throw `not available in this build: ${cmd}`;
      }
    },
  };
}

export const CREDENTIAL_COMMANDS: ReadonlySet<string> = new Set(['store_credential', 'get_credential', 'delete_credential']);
