// The sidebar's count of writes still waiting for the account server.
export function OutboxBadge(_props: { collapsed: boolean }) {
  return null;
}
