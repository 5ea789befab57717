// Values that the interface texts mention but must not hold as literals: the
// maker's hosts, addresses and copyright line come from the build
// configuration (the same values as the content security policy and the host
// allowlist); the example values shown in inputs are fixed here.
import { buildConfig } from '../buildConfig';

export const TEXT_CONFIG = {
  siteHost: buildConfig.OVD_SITE_HOST,
  siteOrigin: buildConfig.OVD_SITE_ORIGIN,
  proxyHost: buildConfig.OVD_PROXY_HOST,
  supportEmail: buildConfig.OVD_SUPPORT_EMAIL,
  salesEmail: buildConfig.OVD_SALES_EMAIL,
  copyright: buildConfig.OVD_COPYRIGHT,
  /** Example page address in the knowledge base's address input. */
  exampleUrl: 'https://example.com/article',
  /** Example address in the endpoint inputs of the settings: the proxy's origin, as the default is. */
  exampleEndpoint: 'https://' + buildConfig.OVD_PROXY_HOST,
  /** Expected starts of keys, shown in the key inputs. */
  keyPrefixOrva: 'orva_',
  keyPrefixOpenai: 'sk-',
  keyPrefixAnthropic: 'sk-ant-',
  keyPrefixGoogle: 'AIza',
  keyPrefixXai: 'xai-',
} as const;
