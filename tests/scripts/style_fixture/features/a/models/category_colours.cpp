// Colours the back office names: data, not a page's look.
constexpr QRgb orange = 0xFFF97316;
