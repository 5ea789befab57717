// Stands in for the payment tab of the settings page until it lands: an
// empty section in the tab's place.
export function BillingSettingsTab() {
  return <section data-testid="billing-settings-tab" />;
}
