#include "core/offline/offline_store.h"
#include <QString>
#include <QWidget>
