#pragma once

#include "core/utils/json.h"

#include <optional>

namespace tpos {

// The paper a printer prints on, read from settings one way wherever it is read: a printer's own
// settings on the printers page, a job's settings when the job is made and when it is drawn for its
// printer as that printer is now, the previews. The settings name it by "paper_width_mm" (48 to 104
// mm) or by "paper_size" ("58mm", "58 mm", "80"); a printer that names either names its paper with
// both: a width of one set-up never stands beside the size of another.
struct PrinterPaper {
    double millimetres = 80; // the roll
    int dots = 576;          // printed across it

    // The width the settings name: "paper_width_mm" (a number above 0, or one written as text: 0
    // names no width), else the number "paper_size" gives, else 58 when the size names 58 anywhere
    // ("roll58") and 80 for any other size ("A4"); none when they name no paper.
    static std::optional<double> namedWidth(const Json& settings);
    // The width printed on: the named width, else 80, kept within 48 and 104 mm.
    static double width(const Json& settings);
    // The roll and the dots printed across it. A width within 4 mm of a standard roll is that roll and
    // prints its head's width (58 mm paper 384 dots, 48 mm; 80 mm paper 576 dots, 72 mm), since a wider
    // raster is cut at the head's edge; any other width prints as wide as it is (8 dots a mm).
    static PrinterPaper of(const Json& settings);

    // `settings` with the paper `printerSettings` name written over it, both keys as the printer has
    // them (a key the printer lacks is removed); unchanged when the printer names no paper. Used when
    // a job is made for a printer and when it is drawn for that printer as it is now.
    static Json withPaperOf(Json settings, const Json& printerSettings);
};

} // namespace tpos
