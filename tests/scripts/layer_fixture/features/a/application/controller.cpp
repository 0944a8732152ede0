#include "features/a/data/repository.h"
#include "shared/services/printer.h"
#include <QApplication>
