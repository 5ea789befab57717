// What the settings and profile pages derive from the account: the agent
// status they show, whether the ID token makes the user an administrator,
// and the profile's credit bar.
import type { AgentApplicationStatus } from './settingsTypes';

/** "approved" for an approved agent, whatever the application says; otherwise the application's state. */
export function effectiveAgentStatus(isAgent: boolean, status: AgentApplicationStatus): AgentApplicationStatus {
  return isAgent ? 'approved' : status;
}

/** The roles that open the profile's diagnostics, compared without regard to case. */
export const ADMINISTRATOR_ROLES: readonly string[] = ['systemadmin', 'admin'];

/** The `roles` claim as a list: a single text is a list of one; anything else, and any element that is not text, is nothing. */
export function rolesOf(claims: Record<string, unknown> | null): string[] {
  const roles = claims?.roles;
  if (typeof roles === 'string') return [roles];
  if (!Array.isArray(roles)) return [];
  return roles.filter((r): r is string => typeof r === 'string');
}

/**
 * Whether the ID token's roles hold "systemadmin" or "admin". The claims
 * are not verified, so the flag only decides what the page shows; it grants
 * nothing on the account server.
 */
export function isAdministrator(claims: Record<string, unknown> | null): boolean {
  return rolesOf(claims).some((r) => ADMINISTRATOR_ROLES.includes(r.toLowerCase()));
}

export type CreditBarTone = 'success' | 'warning' | 'danger';

export interface CreditBar {
  tone: CreditBarTone;
  /** 0 to 100: $20 or more fills the bar; nothing (no negative width) below $0. */
  widthPct: number;
}

/** USD 5 or more is success, 1 or more warning, below 1 danger. */
export function creditBar(balanceUsd: number): CreditBar {
  const balance = Number.isFinite(balanceUsd) ? balanceUsd : 0;
  const tone: CreditBarTone = balance >= 5 ? 'success' : balance >= 1 ? 'warning' : 'danger';
  return { tone, widthPct: Math.max(0, Math.min(100, (balance / 20) * 100)) };
}
