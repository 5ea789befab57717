/** The name to greet: the trimmed user name, else the e-mail's part before "@", else empty. */
export function welcomeName(userName: string, userEmail: string): string {
  const name = userName.trim();
  if (name) return name;
  const at = userEmail.indexOf('@');
  return at > 0 ? userEmail.slice(0, at) : '';
}
