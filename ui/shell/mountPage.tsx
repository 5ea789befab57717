// Mounts the page into the document's root element: the root's error
// boundary, the router over the window's address path, and the root
// component. The mount replaces the document's own splash.
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';

export function mountPage(container: HTMLElement): void {
  createRoot(container).render(
    <ErrorBoundary>
      <BrowserRouter>
        <App />
      </BrowserRouter>
    </ErrorBoundary>,
  );
}
