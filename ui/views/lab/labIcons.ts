// The icons a lab definition names, from one explicit map onto lucide-react.
// A name outside the map draws the flask.
import { FlaskConical, SlidersHorizontal, Target, Zap, type LucideIcon } from 'lucide-react';
import type { LabTestIcon as LabTestIconName } from '../../lib/labTypes';

export const LAB_TEST_ICONS = {
  'flask-conical': FlaskConical,
  target: Target,
  zap: Zap,
  'sliders-horizontal': SlidersHorizontal,
} as const satisfies Record<LabTestIconName, LucideIcon>;

// Own keys only: the name is data, and "constructor" must not find Object's.
export const labTestIcon = (name: string): LucideIcon =>
  Object.hasOwn(LAB_TEST_ICONS, name) ? LAB_TEST_ICONS[name as LabTestIconName] : FlaskConical;
