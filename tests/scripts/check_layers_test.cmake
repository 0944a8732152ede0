# Runs the layer check on a small tree with one include of each kind the rule forbids, next to
# includes it allows, and fails unless exactly the forbidden ones are reported.
#   cmake -DCHECK=scripts/check_layers.cmake -DFIXTURE=tests/scripts/layer_fixture [-DWIDGETS_DIR=...] -P this
cmake_minimum_required(VERSION 3.20)

set(expected
    "app/root_view.cpp: core/offline/box/box.h: a screen reaches a store file"
    "app/root_view.cpp: core/storage/atomic_file.h: a screen reaches a store file"
    "core/offline/language.cpp: QWidget: a widget header in the core layer"
    "features/a/application/controller.cpp: QApplication: a widget header in the application layer"
    "features/a/application/controller.cpp: shared/services/printer.h: the application layer includes the higher services layer"
    "features/a/data/repository.h: features/a/application/controller.h: the data layer includes the higher application layer"
    "features/a/models/record.h: features/a/data/repository.h: the models layer includes the higher data layer"
    "features/a/models/record.h: features/b/models/other.h: the feature a includes the higher feature b"
    "features/b/presentation/view.cpp: features/c/models/thing.h: the feature c has no place in the feature order"
    "features/a/presentation/page.cpp: app/tarvelo_pos_app.h: the screens layer includes the higher app layer"
    "features/a/presentation/page.cpp: core/offline/box_offline_store.h: a screen reaches a store file"
    "features/a/presentation/page.cpp: core/storage/file_secure_store.h: a screen reaches a store file"
    "shared/ui/gate.cpp: features/a/application/controller.h: the screen toolkit includes a feature's data or application code"
    "shared/ui/gate.cpp: features/a/data/repository.h: the screen toolkit includes a feature's data or application code"
    "shared/ui/gate.cpp: features/a/presentation/page.h: the screen toolkit includes a page")

# Feature a is below feature b; feature c has no place in the order.
set(args -DSOURCE_DIR=${FIXTURE} -DFEATURE_ORDER=a,b)
if(WIDGETS_DIR)
    list(APPEND args -DWIDGETS_DIR=${WIDGETS_DIR})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/expect_check_reports.cmake)
expect_check_reports(layers "layer check" "forbidden includes"
    COMMAND ${CMAKE_COMMAND} ${args} -P ${CHECK}
    EXPECTED ${expected})
