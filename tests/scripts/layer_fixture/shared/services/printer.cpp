#include "features/a/application/controller.h"
#include <QApplication>
