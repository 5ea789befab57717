// The application's version: the page package's, which the build keeps
// equal to the host's.
import packageJson from '../package.json';

export const APP_VERSION: string = packageJson.version;
