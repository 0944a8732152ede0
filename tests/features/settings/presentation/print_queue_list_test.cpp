#include "features/settings/presentation/print_queue_list.h"

#include "core/offline/box_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/secure_store.h"
#include "shared/services/printing/runs/print_failure.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"

#include <QListView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tpos;

// Failures written by older code or by hand with a value of a megabyte (the words of the system or
// of the host program, a connection kind, an older record's text) are read back from the boxes and
// drawn in the queue's rows cut to the 300 characters the print path stores, in either language:
// the row says its sentence in a few lines instead of laying out a megabyte each time it is drawn.
TEST(PrintQueueListUi, AMegabyteFailureValueIsDrawnCutToWhatIsStored) {
    const QString megabyte(1 << 20, u'x');
    const struct {
        const char* id;
        QString lastError;
        Json values;
        int shown; // of the value's characters
    } cases[] = {
        {"detail", QString::fromLatin1(PrintFailure::connectionFailed), Json{{"detail", megabyte}}, 300},
        {"scheme", QString::fromLatin1(PrintFailure::connectionUnsupported), Json{{"scheme", megabyte}}, 300},
        {"host program", QString::fromLatin1(PrintFailure::hostProgramFailed), Json{{"detail", megabyte}},
         300},
        // Not a text: said as its JSON, cut the same way ("[\"" and 298 of them).
        {"list", QString::fromLatin1(PrintFailure::other), Json{{"detail", Json::array({megabyte})}}, 298},
        // Stored before failures were codes: the connection kind follows the print path's words.
        {"older scheme", QStringLiteral("Unsupported printer scheme: ") + megabyte, Json(), 300},
        {"older text", megabyte, Json(), 300},
    };
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto boxes = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    PrintJobStore jobs(boxes, std::make_shared<SystemClock>());
    for (const auto& c : cases) {
        LocalPrintJob job;
        job.id = QString::fromLatin1(c.id);
        job.type = QStringLiteral("receipt");
        job.status = LocalPrintJobStatus::failed;
        job.lastError = c.lastError;
        job.lastErrorValues = c.values;
        await(jobs.put(job));
    }
    await(jobs.reload());
    const std::vector<LocalPrintJob> stored = await(jobs.withStatus(LocalPrintJobStatus::failed));
    ASSERT_EQ(stored.size(), std::size(cases));

    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        QWidget window;
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        auto* list = new PrintQueueList(&window);
        (new QVBoxLayout(&window))->addWidget(list);
        window.resize(800, 600);
        window.show();
        list->showPage(stored, 0, static_cast<qsizetype>(stored.size()));
        QListView* view = list->view();
        for (int row = 0; row < list->model().rowCount(); ++row) {
            const LocalPrintJob& job = list->model().jobAt(row);
            SCOPED_TRACE(job.id.toStdString());
            const auto c = std::find_if(std::begin(cases), std::end(cases),
                                        [&](const auto& made) { return job.id == QLatin1String(made.id); });
            ASSERT_NE(c, std::end(cases));
            const QString said = PrintQueueDelegate::failureOf(job, view);
            EXPECT_TRUE(said.contains(QString(c->shown, u'x'))) << "the value's start is shown";
            EXPECT_FALSE(said.contains(QString(c->shown + 1, u'x'))) << said.size() << " characters";
            EXPECT_LT(said.size(), 600);
            EXPECT_LT(PrintQueueDelegate::rowHeightOf(job, view->viewport()->width(), view, view->font()),
                      600)
                << "a row a few lines tall";
        }
    }
}
