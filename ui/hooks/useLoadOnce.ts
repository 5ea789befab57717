// Data that a view reads once when it opens (the local reports and logs).
import { useEffect, useState } from 'react';
import { failureText } from '../lib/exportFile';

export interface LoadOnceState<T> {
  /** undefined while loading and after a failure. */
  data: T | undefined;
  loading: boolean;
  /** The failure's text, "" otherwise. */
  error: string;
}

/**
 * Runs `load` once per mount; a reply that arrives after the view was left
 * is dropped. `load` is read at mount only.
 */
export function useLoadOnce<T>(load: () => Promise<T>): LoadOnceState<T> {
  const [state, setState] = useState<LoadOnceState<T>>({ data: undefined, loading: true, error: '' });
  useEffect(() => {
    let shown = true;
    load().then(
      (data) => shown && setState({ data, loading: false, error: '' }),
      (e: unknown) => shown && setState({ data: undefined, loading: false, error: failureText(e) }),
    );
    return () => {
      shown = false;
    };
    // Once per mount, whatever `load` the caller passes on later renders.
  }, []);
  return state;
}
