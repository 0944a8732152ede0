// Colours the back office names: data, not a page's look.
constexpr QRgb orange = 0xFFF97316;
// A model may start from the palette; only a page must name a tone or a paint.
constexpr QRgb fallback = AppColors::primary;
