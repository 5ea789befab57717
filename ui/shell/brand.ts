// The brand as the frame draws it; the same in every language.
export const PRODUCT_NAME = 'Orva Vendrel';
export const BRAND_INITIAL = PRODUCT_NAME.charAt(0);
