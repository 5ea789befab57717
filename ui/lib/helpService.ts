// The help centre's content in the local database.
//
// Placeholder until the help texts land: the database open calls
// `seedHelpContent` before the lab catalogue, and this version seeds nothing.

/** Seeds the built-in help articles and questions; called at every database open. */
export async function seedHelpContent(): Promise<void> {
  // Intentionally empty: the built-in help content is not part of this build yet.
}
