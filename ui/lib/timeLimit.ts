// Bounding a wait that the awaited work itself does not bound (a host
// command has no limit of its own and cannot be cancelled).

/**
 * The work's outcome, or a rejection with Error(message) once `ms` have
 * passed first. The work goes on; its later outcome is dropped.
 */
export function withinTimeLimit<T>(work: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}
