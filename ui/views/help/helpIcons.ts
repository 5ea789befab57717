// The icons the help pages draw by name: the page-help table's entry icons
// and the seeded articles' icons, from one explicit map onto lucide-react.
// Several names are older spellings of icons lucide has since renamed:
// "bar-chart-3" is ChartColumn, "file-bar-chart" FileChartColumn,
// "help-circle" CircleHelp, "alert-triangle" TriangleAlert and "layout"
// PanelsTopLeft. A name outside a list draws the information icon.
import {
  BookOpen,
  Brain,
  ChartColumn,
  CircleHelp,
  Clock,
  Cpu,
  FileChartColumn,
  FileText,
  FlaskConical,
  Gauge,
  Info,
  Key,
  Keyboard,
  LayoutDashboard,
  Leaf,
  List,
  ListTree,
  LogIn,
  LogOut,
  MessageSquare,
  Palette,
  PanelsTopLeft,
  Pin,
  Plug,
  PlugZap,
  Settings,
  Shield,
  ShieldCheck,
  SlidersHorizontal,
  Sparkles,
  Target,
  TriangleAlert,
  User,
  Wallet,
  WifiOff,
  Zap,
  type LucideIcon,
} from 'lucide-react';
import type { PageHelpIconName } from '../../lib/pageHelp';

const ICONS_BY_NAME = {
  'alert-triangle': TriangleAlert,
  'bar-chart-3': ChartColumn,
  'book-open': BookOpen,
  brain: Brain,
  clock: Clock,
  cpu: Cpu,
  'file-bar-chart': FileChartColumn,
  'file-text': FileText,
  'flask-conical': FlaskConical,
  gauge: Gauge,
  'help-circle': CircleHelp,
  info: Info,
  key: Key,
  keyboard: Keyboard,
  layout: PanelsTopLeft,
  'layout-dashboard': LayoutDashboard,
  leaf: Leaf,
  list: List,
  'list-tree': ListTree,
  'log-in': LogIn,
  'log-out': LogOut,
  'message-square': MessageSquare,
  palette: Palette,
  pin: Pin,
  plug: Plug,
  'plug-zap': PlugZap,
  settings: Settings,
  shield: Shield,
  'shield-check': ShieldCheck,
  'sliders-horizontal': SlidersHorizontal,
  sparkles: Sparkles,
  target: Target,
  user: User,
  wallet: Wallet,
  'wifi-off': WifiOff,
  zap: Zap,
} as const satisfies Record<string, LucideIcon>;

type IconName = keyof typeof ICONS_BY_NAME;

function pick<N extends IconName>(names: readonly N[]): Readonly<Record<N, LucideIcon>> {
  return Object.fromEntries(names.map((n) => [n, ICONS_BY_NAME[n]])) as Record<N, LucideIcon>;
}

/** The icons of the page-help entries. */
export const PAGE_HELP_ICONS: Readonly<Record<PageHelpIconName, LucideIcon>> = pick<PageHelpIconName>([
  'log-in', 'sparkles', 'message-square', 'layout-dashboard', 'wallet', 'user', 'book-open', 'bar-chart-3',
  'flask-conical', 'settings', 'plug', 'plug-zap', 'key', 'leaf', 'file-bar-chart', 'file-text', 'cpu', 'gauge',
  'shield-check', 'list-tree', 'list', 'shield', 'brain', 'help-circle', 'zap',
]);

export type HelpArticleIconName =
  | 'info' | 'message-square' | 'zap' | 'sliders-horizontal' | 'book-open' | 'flask-conical' | 'bar-chart-3'
  | 'settings' | 'user' | 'wifi-off' | 'clock' | 'alert-triangle' | 'keyboard' | 'key' | 'target' | 'pin'
  | 'log-out' | 'layout' | 'brain' | 'palette';

/** The icons of the help centre's articles, by the name an article row carries. */
export const HELP_CATEGORY_ICONS: Readonly<Record<HelpArticleIconName, LucideIcon>> = pick<HelpArticleIconName>([
  'info', 'message-square', 'zap', 'sliders-horizontal', 'book-open', 'flask-conical', 'bar-chart-3', 'settings',
  'user', 'wifi-off', 'clock', 'alert-triangle', 'keyboard', 'key', 'target', 'pin', 'log-out', 'layout', 'brain',
  'palette',
]);

// Own keys only: a row's icon is data, and "constructor" must not find Object's.
const lookUp = (icons: Readonly<Record<string, LucideIcon>>, name: string): LucideIcon =>
  Object.hasOwn(icons, name) ? icons[name]! : Info;

/** An article's icon; the information icon for a name outside `HELP_CATEGORY_ICONS`. */
export const helpCategoryIcon = (name: string): LucideIcon => lookUp(HELP_CATEGORY_ICONS, name);

/** A page-help entry's icon; the information icon for a name outside `PAGE_HELP_ICONS`. */
export const pageHelpIcon = (name: string): LucideIcon => lookUp(PAGE_HELP_ICONS, name);
