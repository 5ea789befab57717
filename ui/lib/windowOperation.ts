// The window buttons of the page's own title bars (the windows have no
// system frame) and the menu's Exit.
import { getCurrentWindow } from './host/window';

export type WindowOperation = 'minimize' | 'toggleMaximize' | 'close';

/** Performs the operation on this page's window through the host; rejects with the host's failure. */
export async function performWindowOperation(operation: WindowOperation): Promise<void> {
  const win = getCurrentWindow();
  if (operation === 'minimize') await win.minimize();
  else if (operation === 'toggleMaximize') await win.toggleMaximize();
  else await win.close();
}

/**
 * The frame's form: a failure is logged ("Window operation failed:"), and
 * for "close" the page then closes its window through the web view, so Exit
 * and the close button never do nothing.
 */
export async function runWindowOperation(operation: WindowOperation): Promise<void> {
  try {
    await performWindowOperation(operation);
  } catch (e) {
    console.error('Window operation failed:', operation, e);
    if (operation === 'close') window.close();
  }
}
