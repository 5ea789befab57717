// The framework's window commands that the page uses.
import { call, currentWindowLabel } from './channel';

export interface WindowInfo {
  label: string;
}

/** A handle on one window by label; commands act on that window. */
export class HostWindow {
  constructor(readonly label: string) {}

  private cmd<T = null>(name: string, extra: Record<string, unknown> = {}): Promise<T> {
    return call<T>(`plugin:window|${name}`, { label: this.label, ...extra });
  }

  minimize() { return this.cmd('minimize'); }
  unminimize() { return this.cmd('unminimize'); }
  toggleMaximize() { return this.cmd('toggle_maximize'); }
  close() { return this.cmd('close'); }
  hide() { return this.cmd('hide'); }
  show() { return this.cmd('show'); }
  setFocus() { return this.cmd('set_focus'); }
  center() { return this.cmd('center'); }
  startDragging() { return this.cmd('start_dragging'); }
  isVisible() { return this.cmd<boolean>('is_visible'); }
  isMaximized() { return this.cmd<boolean>('is_maximized'); }
  isMinimized() { return this.cmd<boolean>('is_minimized'); }
}

export function getCurrentWindow(): HostWindow {
  return new HostWindow(currentWindowLabel());
}

/** Every window of the application. */
export async function getAllWindows(): Promise<HostWindow[]> {
  const labels = await call<string[]>('plugin:window|get_all_windows');
  return labels.map((l) => new HostWindow(l));
}

/** Creates a window from its options (label, url, title, size and the rest of the host's window options). */
export function createWindow(options: Record<string, unknown> & { label: string }): Promise<null> {
  return call<null>('plugin:webview|create_webview_window', { options });
}

/** The application's name and version as the host reports them. */
export function getVersion(): Promise<string> {
  return call<string>('plugin:app|version');
}

export function getName(): Promise<string> {
  return call<string>('plugin:app|name');
}
