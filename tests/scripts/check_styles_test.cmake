# Runs the theme check on a small tree with one written-out colour, font size or font weight of each
# kind the rule forbids, palette colours taken by name (AppColors) in a page's sheet and painted row,
# a page's own style sheets (each call reported, whatever it names), a kit widget's and a host gate's
# own sheets, next to the looks it allows (named tones, roles, weights and paints, a shadow's black, a
# model's data colours and palette colour, a kit widget's palette colour, the receipt preview's paper
# sizes, weights and sheet, the theme's own rules), and fails unless exactly the forbidden ones are
# reported.
#   cmake -DCHECK=scripts/check_styles.cmake -DFIXTURE=tests/scripts/style_fixture -P this
cmake_minimum_required(VERSION 3.20)

set(expected
    "features/a/presentation/page.cpp: #3A3A3C: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: 0xFF007AFF: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: QColor(0x8E,: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: font-size:: a font size written out instead of a text role"
    "features/a/presentation/page.cpp: setPixelSize(1: a font size written out instead of a text role"
    "features/a/presentation/page.cpp: setPointSizeF(: a font size written out instead of a text role"
    "features/a/presentation/page.cpp: setBold(: a font weight written out instead of a text role or a weight of the theme"
    "features/a/presentation/page.cpp: .setWeight(: a font weight written out instead of a text role or a weight of the theme"
    "features/a/presentation/page.cpp: AppColors::secondaryText: a palette colour instead of a tone or a paint of the theme"
    "features/a/presentation/page.cpp: AppColors::outline: a palette colour instead of a tone or a paint of the theme"
    "features/invoices/presentation/invoice_preview.cpp: #1C1C1E: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: setStyleSheet(: a style sheet of its own instead of a surface or a shape of the theme"
    "features/a/presentation/page.cpp: setStyleSheet(: a style sheet of its own instead of a surface or a shape of the theme"
    "features/a/presentation/page.cpp: setStyleSheet(: a style sheet of its own instead of a surface or a shape of the theme"
    "shared/ui/widgets/banner.cpp: #FFF4E3: a colour written out instead of a tone or an AppColors name"
    "shared/ui/widgets/banner.cpp: setStyleSheet(: a style sheet of its own instead of a surface or a shape of the theme"
    "app/gate.cpp: font-size:: a font size written out instead of a text role"
    "app/gate.cpp: font-weight:: a font weight written out instead of a text role or a weight of the theme"
    "app/gate.cpp: setStyleSheet(: a style sheet of its own instead of a surface or a shape of the theme")

include(${CMAKE_CURRENT_LIST_DIR}/expect_check_reports.cmake)
expect_check_reports(style "theme check" "written-out looks"
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
    EXPECTED ${expected})
