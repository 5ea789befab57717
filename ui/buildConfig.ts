// The maker's hosts, origins and texts, from the build configuration that the
// host's allowlist and content security policy use too (cmake/OvdConfig.cmake).
// Vite injects the values at build time (see vite.config.ts).
export interface BuildConfig {
  OVD_MAKER_DOMAIN: string;
  OVD_COMPANY_NAME: string;
  OVD_IDENTIFIER: string;
  OVD_SITE_HOST: string;
  OVD_PROXY_HOST: string;
  OVD_OPENAI_HOST: string;
  OVD_MISTRAL_HOST: string;
  OVD_ANTHROPIC_HOST: string;
  OVD_GOOGLE_HOST: string;
  OVD_SITE_ORIGIN: string;
  OVD_PROXY_ORIGIN: string;
  OVD_DEFAULT_SIGNIN_URL: string;
  OVD_DEFAULT_PROXY_URL: string;
  OVD_IPC_ORIGIN: string;
  OVD_ASSET_ORIGIN: string;
  OVD_FONT_CSS_ORIGIN: string;
  OVD_FONT_FILE_ORIGIN: string;
  OVD_SUPPORT_EMAIL: string;
  OVD_SALES_EMAIL: string;
  OVD_COPYRIGHT: string;
  OVD_ENTITY_IDENTIFIER_SCHEME: string;
  OVD_BROWSER_LAUNCHER: string;
  /** "true" only in the test build. */
  OVD_PAGE_TEST_HOOKS: string;
}

declare const __OVD_BUILD_CONFIG__: BuildConfig;

export const buildConfig: BuildConfig = __OVD_BUILD_CONFIG__;
