// Which operating system's rules the page follows where they differ. The web
// view names its system in its user agent: WebView2 says "Windows", the
// Linux web view (WebKitGTK) says "Linux".

/** Windows drive paths ("C:\…") or absolute POSIX paths ("/home/…"). */
export type PathPlatform = 'windows' | 'posix';

export function currentPathPlatform(): PathPlatform {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return agent.includes('Windows') ? 'windows' : 'posix';
}
