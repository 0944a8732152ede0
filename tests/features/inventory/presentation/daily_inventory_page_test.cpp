#include "features/inventory/presentation/daily_inventory_page.h"

#include "features/inventory/application/inventory_entry.h"

#include "core/offline/offline_queue.h"
#include "core/utils/wait_for.h"
#include "features/inventory/application/inventory_controller.h"
#include "features/inventory/data/inventory_local_repository.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/sync/data/sync_service.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "support/back_office_page_fixture.h"
#include "support/bidi_layout.h"
#include "support/wheel_turn.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tpos;

// The retail demo store with a tracked product in two variants on two shelves.
class DailyInventoryUi : public BackOfficePageFixture {
protected:
    void SetUp() override {
        BackOfficePageFixture::SetUp();
        backoffice->state().posMode = "retail_scanner";
        BackofficeJson sizes = BackofficeJson::array();
        for (const auto& [id, quantity] : {std::pair{371, 10}, std::pair{372, 3}}) {
            BackofficeJson variant = BackofficeJson::object();
            variant["id"] = id;
            variant["name"] = id == 371 ? "صغير" : "كبير";
            if (id == 371) variant["name_en"] = "Small"; // the large one has its Arabic name only
            variant["price_fils"] = 500;
            variant["sku"] = "SKU-V" + std::to_string(id);
            variant["barcode"] = "628100000" + std::to_string(id);
            variant["stock_quantity"] = quantity;
            variant["is_active"] = true;
            sizes.push_back(variant);
        }
        BackofficeJson product = backoffice->state().products.at(1);
        product["id"] = 37;
        product["name"] = "زيت زيتون";
        product["name_ar"] = "زيت زيتون";
        product["name_en"] = "Olive oil";
        product["sku"] = "SKU-37";
        product["barcode"] = "6281000000370";
        product["stock_quantity"] = 13;
        product["variants"] = sizes;
        backoffice->state().products.push_back(product);
    }
    DailyInventoryPage* inventoryPage() { return pageShown<DailyInventoryPage>(); }
    // The page opened by the manager with its form on screen.
    DailyInventoryPage* openForm(const char* language = "en") {
        open(QStringLiteral("/inventory-jard"), manager, language);
        DailyInventoryPage* page = inventoryPage();
        if (page && !waitUntil([&] { return page->searchField()->isVisible(); }))
            ADD_FAILURE() << "no form shown";
        return page;
    }
    void choose(DailyInventoryPage* page, const QString& query, int row) {
        page->searchField()->clear();
        page->searchField()->setText(query);
        ASSERT_TRUE(waitUntil([&] { return page->results()->count() > row; }));
        page->selectResult(row);
    }
    std::optional<std::int64_t> balance(const char* variant) {
        return await(LocalStockRepository(store).balance(QStringLiteral("37"), QString::fromLatin1(variant)));
    }
};

// Counting variant A from 10 to 7 moves A alone: the ledger, the context's entry and the queue.
TEST_F(DailyInventoryUi, ACountOnOneVariantChangesThatVariantAlone) {
    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    choose(page, QStringLiteral("SKU-V37"), 0);
    ASSERT_TRUE(page->selected().has_value());
    EXPECT_EQ(page->selected()->selectedVariantId(), QStringLiteral("371"));
    page->quantityField()->setText(QStringLiteral("7kg"));
    EXPECT_EQ(page->quantityField()->text(), "7") << "only the number is kept";
    EXPECT_TRUE(page->differenceLabel()->text().contains("-3"))
        << page->differenceLabel()->text().toStdString();
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
    ASSERT_NE(AppToast::current(), nullptr);
    EXPECT_EQ(AppToast::current()->message(), "Inventory movement was recorded and stock was updated");
    EXPECT_EQ(balance("371"), 7);
    EXPECT_EQ(balance("372"), 3) << "variant B untouched";
    const auto queued = await(OfflineQueue(store).all());
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front().entityType, "inventory_transaction");
    EXPECT_EQ(queued.front().payload["product_variant_id"], "371");
    EXPECT_EQ(queued.front().payload["quantity"], -3.0);
    ASSERT_TRUE(waitUntil([&] { return page->log()->model()->rowCount() == 1; }));

    // The next selection reads the new figures: A shows 7, B still 3.
    choose(page, QStringLiteral("SKU-V37"), 1);
    EXPECT_EQ(page->selected()->stockQuantity(), 3);
    choose(page, QStringLiteral("SKU-V37"), 0);
    EXPECT_EQ(page->selected()->stockQuantity(), 7);

    // Checks: a negative count, then a zero waste.
    page->quantityField()->setText(QStringLiteral("-1"));
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->quantityError().isEmpty(); }));
    EXPECT_EQ(page->quantityError(), "Physical stock cannot be negative");
    page->typeField()->setCurrentIndex(2);
    EXPECT_TRUE(page->quantityField()->text().isEmpty()) << "a new type empties the quantity";
    page->quantityField()->setText(QStringLiteral("0"));
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return AppToast::current() && AppToast::current()->message() == "Quantity cannot be zero"; }));
    EXPECT_EQ(await(OfflineQueue(store).all()).size(), queued.size());
}

// The kind of entry belongs to the product it was chosen for: after 3 croissants recorded as waste,
// the next product opens on the count, so 35 typed there is a count of 35 (not a waste of 35). A
// product chosen over another opens on the count too; choosing the same one again keeps its kind.
TEST_F(DailyInventoryUi, EachNewProductOpensOnTheCount) {
    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    const auto typeShown = [&] { return page->typeField()->currentData().toString(); };
    choose(page, QStringLiteral("SKU-34"), 0);
    EXPECT_EQ(typeShown(), InventoryAdjustment::stockCount);
    page->typeField()->setCurrentIndex(page->typeField()->findData(InventoryAdjustment::waste));
    page->quantityField()->setText(QStringLiteral("3"));
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
    LocalStockRepository stock(store);
    EXPECT_EQ(await(stock.productBalance(QStringLiteral("34"))), 37);

    choose(page, QStringLiteral("SKU-V37"), 0);
    EXPECT_EQ(typeShown(), InventoryAdjustment::stockCount) << "a new product opens on the count";
    page->quantityField()->setText(QStringLiteral("35"));
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
    std::optional<Json> counted;
    for (const auto& entry : await(OfflineQueue(store).all()))
        if (entry.payload.value("product_variant_id", Json()) == "371") counted = entry.payload;
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ((*counted)["type"], "stock_count") << counted->dump();
    EXPECT_EQ((*counted)["counted_quantity"], 35.0);
    EXPECT_EQ((*counted)["quantity"], 25.0);
    EXPECT_EQ(balance("371"), 35) << "10 counted as 35, not 10 less 35";

    // Without a save: the same product chosen again keeps the kind, another one opens on the count.
    choose(page, QStringLiteral("SKU-34"), 0);
    page->typeField()->setCurrentIndex(page->typeField()->findData(InventoryAdjustment::waste));
    choose(page, QStringLiteral("SKU-34"), 0);
    EXPECT_EQ(typeShown(), InventoryAdjustment::waste);
    choose(page, QStringLiteral("SKU-V37"), 1);
    EXPECT_EQ(typeShown(), InventoryAdjustment::stockCount);
}

// A count is typed for the product it was typed under: another product chosen before saving opens
// with the quantity empty, whatever the kind, so 35 counted for the croissants is never saved as the
// small olive oil's count. The same product chosen again keeps what was typed.
TEST_F(DailyInventoryUi, AQuantityTypedForOneProductIsNotKeptForAnother) {
    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    for (const char* kind : {"stock_count", "adjustment", "waste"}) {
        choose(page, QStringLiteral("SKU-34"), 0);
        page->typeField()->setCurrentIndex(page->typeField()->findData(QString::fromLatin1(kind)));
        page->quantityField()->setText(QStringLiteral("35"));
        choose(page, QStringLiteral("SKU-34"), 0);
        EXPECT_EQ(page->quantityField()->text(), QStringLiteral("35")) << kind << ": the same product";
        choose(page, QStringLiteral("SKU-V37"), 0);
        EXPECT_EQ(page->quantityField()->text(), QString()) << kind << ": another product";
        EXPECT_EQ(page->typeField()->currentData().toString(), InventoryAdjustment::stockCount) << kind;
    }
    const std::size_t queued = await(OfflineQueue(store).all()).size();
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->quantityError().isEmpty(); }));
    EXPECT_EQ(await(OfflineQueue(store).all()).size(), queued) << "nothing recorded without a count";
}

// 40 croissants; three sold one at a time and one of those refunded with restock: the ledger, and
// the product grid's badge, say 38, while the catalogue still has the server's 37 (the refund has
// not reached it yet). The page shows 38, previews a count of 36 as -2 and records -2: what the
// manager approved is what is saved. Ledger and badge then say 36.
TEST_F(DailyInventoryUi, ACountIsShownPreviewedAndSavedAgainstTheBalanceTheBadgesShow) {
    ASSERT_NE(openForm(), nullptr); // the catalogue's 40 seeds the ledger
    LocalStockRepository stock(store);
    ASSERT_EQ(await(stock.productBalance(QStringLiteral("34"))), 40);
    const auto croissantSale = [](const char* invoice) {
        LocalStockSale sale;
        sale.invoiceUuid = QString::fromLatin1(invoice);
        sale.posMode = PosMode::retailScanner;
        sale.lines.push_back({QStringLiteral("34"), std::nullopt, 1, true, 40});
        return sale;
    };
    for (const char* invoice : {"sold-1", "sold-2", "sold-3"})
        await(stock.applySale(croissantSale(invoice)));
    await(stock.applyRefund(croissantSale("sold-2"), QStringLiteral("refund-1")));
    ASSERT_EQ(await(stock.productBalance(QStringLiteral("34"))), 38);
    for (auto& product : backoffice->state().products) {
        if (product.value("id", 0) == 34) product["stock_quantity"] = 37; // it heard of the sales
    }

    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    const auto catalogueFigure = [&]() -> std::optional<std::int64_t> {
        const auto context = terminal->container.read(posBootstrapControllerProvider)->current();
        if (!context) return std::nullopt;
        for (const PosProduct& row : context->products)
            if (row.id() == QLatin1String("34")) return row.stockQuantity();
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return catalogueFigure() == 37; })) << "the server's copy arrived";
    choose(page, QStringLiteral("SKU-34"), 0);
    ASSERT_TRUE(page->selected().has_value());
    const PosProduct croissant = *page->selected();
    ASSERT_EQ(croissant.stockQuantity(), 37) << "the catalogue's figure";
    const auto recordedStock = [&] {
        auto* label = shown<QLabel>(QStringLiteral("InventorySelectedStock"));
        return label ? label->text() : QString();
    };
    const QString units = QStringLiteral(" units");
    EXPECT_TRUE(waitUntil([&] { return recordedStock() == leftToRightIsland(QStringLiteral("38")) + units; }))
        << recordedStock().toStdString();
    page->quantityField()->setText(QStringLiteral("36"));
    EXPECT_EQ(page->differenceLabel()->text(),
              leftToRightIsland(QStringLiteral("-2")) + QStringLiteral(" units"))
        << "the preview";
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));

    const auto queued = await(OfflineQueue(store).all());
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front().entityType, "inventory_transaction");
    EXPECT_EQ(queued.front().payload["quantity"], -2.0) << "saved as previewed";
    EXPECT_EQ(queued.front().payload["counted_quantity"], 36.0);
    EXPECT_EQ(await(stock.productBalance(QStringLiteral("34"))), 36);
    ProductGridModel grid;
    grid.setShowsStock(true);
    grid.setStockQuantities(await(stock.quantities()));
    EXPECT_EQ(grid.shownStock(croissant), 36) << "the badge";
    choose(page, QStringLiteral("SKU-34"), 0);
    EXPECT_TRUE(waitUntil([&] { return recordedStock() == leftToRightIsland(QStringLiteral("36")) + units; }))
        << "and the page: " << recordedStock().toStdString();
}

// A scanned barcode lists its own variant alone; no difference shows before a count is typed; a
// count typed in Arabic-Indic digits with the Arabic decimal separator is kept as typed. Stock is
// kept in whole units: a fraction is refused under the field (the server would otherwise hear 7.5
// while the ledger moved 8), and a whole count is one figure in the ledger, on screen and queued.
TEST_F(DailyInventoryUi, ACountTypedInArabicDigitsMovesOneFigureEverywhere) {
    DailyInventoryPage* page = openForm("ar");
    ASSERT_NE(page, nullptr);
    page->searchField()->setText(QStringLiteral("628100000371"));
    ASSERT_TRUE(waitUntil([&] { return page->results()->count() > 0; }));
    EXPECT_EQ(page->results()->count(), 1) << "the full barcode of variant A lists A alone";
    page->selectResult(0);
    ASSERT_TRUE(page->selected().has_value());
    EXPECT_EQ(page->selected()->selectedVariantId(), QStringLiteral("371"));
    EXPECT_FALSE(page->differenceLabel()->text().contains(QStringLiteral("10")))
        << "no count yet, no difference: " << page->differenceLabel()->text().toStdString();

    const std::size_t queuedBefore = await(OfflineQueue(store).all()).size();
    page->quantityField()->setFocus();
    for (const QChar key : QStringLiteral("٧٫٥")) // typed key by key, as on an Arabic keyboard
        QTest::sendKeyEvent(QTest::Click, page->quantityField(), Qt::Key_unknown, QString(key),
                            Qt::NoModifier);
    EXPECT_EQ(page->quantityField()->text(), "7.5") << "the digits and the separator are kept as a number";
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->quantityError().isEmpty(); }));
    EXPECT_EQ(page->quantityError(), QStringLiteral("يُحسب المخزون بالوحدات الكاملة"));
    EXPECT_TRUE(page->selected().has_value()) << "the form keeps what was typed";
    EXPECT_EQ(page->quantityField()->text(), "7.5");
    EXPECT_EQ(balance("371"), 10) << "nothing moved";
    EXPECT_EQ(await(OfflineQueue(store).all()).size(), queuedBefore) << "nothing sent";

    page->quantityField()->clear();
    for (const QChar key : QStringLiteral("٨"))
        QTest::sendKeyEvent(QTest::Click, page->quantityField(), Qt::Key_unknown, QString(key),
                            Qt::NoModifier);
    const auto plain = [](QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); };
    EXPECT_EQ(page->differenceLabel()->text(),
              leftToRightIsland(QStringLiteral("-2")) + QStringLiteral(" وحدة"))
        << "a whole difference reads as whole units";
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return page->log()->model()->rowCount() > 0; }));
    QStringList logTexts;
    for (int row = 0; row < page->log()->model()->rowCount(); ++row)
        for (const QVariant& value : page->log()->model()->itemData(page->log()->model()->index(row, 0)))
            logTexts << plain(value.toString());
    EXPECT_TRUE(logTexts.contains(QStringLiteral("-2"))) << logTexts.join(" | ").toStdString();
    EXPECT_FALSE(logTexts.join(' ').contains(QStringLiteral("-2.0"))) << logTexts.join(" | ").toStdString();
    EXPECT_EQ(balance("371"), 8);
    const auto queued = await(OfflineQueue(store).all());
    ASSERT_EQ(queued.size(), queuedBefore + 1);
    EXPECT_EQ(queued.back().payload["quantity"], -2) << "the server hears the change the ledger made";
    EXPECT_EQ(queued.back().payload["counted_quantity"], 8);
    page->searchField()->clear();
    page->searchField()->setText(QStringLiteral("628100000371"));
    ASSERT_TRUE(waitUntil([&] { return page->results()->count() == 1; }));
    page->selectResult(0);
    EXPECT_EQ(page->selected()->stockQuantity(), 8) << "the screen shows the ledger's figure";
}

// The items read in the screen's language where the catalogue has a name in it: the results and
// the chosen item, a variant's own name after its product's; a variant without an English name keeps
// the one it has. What is recorded keeps the item's own name.
TEST_F(DailyInventoryUi, TheItemsReadInTheScreensLanguage) {
    const struct {
        const char* language;
        QStringList rows;
    } cases[] = {
        {"en", {QStringLiteral("Olive oil - Small"), QStringLiteral("Olive oil - كبير")}},
        {"ar", {QStringLiteral("زيت زيتون - صغير"), QStringLiteral("زيت زيتون - كبير")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        DailyInventoryPage* page = openForm(c.language);
        ASSERT_NE(page, nullptr);
        page->searchField()->setText(QStringLiteral("SKU-V37"));
        ASSERT_TRUE(waitUntil([&] { return page->results()->count() == 2; }));
        EXPECT_EQ(page->results()->item(0)->text(), c.rows.at(0));
        EXPECT_EQ(page->results()->item(1)->text(), c.rows.at(1));
        page->selectResult(0);
        auto* chosen = shown<QLabel>(QStringLiteral("InventorySelectedName"));
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->text(), c.rows.at(0));
        page->searchField()->clear();
        EXPECT_EQ(page->searchField()->placeholderText(), c.rows.at(0));
        EXPECT_EQ(InventoryEntry::submission(*page->selected(), 4, InventoryAdjustment::stockCount,
                                             QStringLiteral("4"), QString())
                      .productName,
                  QStringLiteral("زيت زيتون - صغير"));
    }
}

// The recent movements read in the screen's language too, whichever language they were recorded
// in, where the catalogue still has the item under the name it was recorded with; a movement of an
// item the catalogue no longer has (or has renamed) keeps the name it was recorded under.
TEST_F(DailyInventoryUi, TheMovementsReadInTheScreensLanguage) {
    InventoryAdjustment gone;
    gone.id = QStringLiteral("inventory-gone");
    gone.productId = QStringLiteral("9999");
    gone.productName = QStringLiteral("شاي قديم");
    gone.type = InventoryAdjustment::waste;
    gone.quantityAdjusted = -2;
    gone.createdAt = UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch() - 3'600'000);
    InventoryAdjustment renamed = gone;
    renamed.id = QStringLiteral("inventory-renamed");
    renamed.productId = QStringLiteral("37");
    renamed.productVariantId = QStringLiteral("371");
    renamed.productName = QStringLiteral("زيت - صغير");
    renamed.createdAt = UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch() - 7'200'000);

    // Recorded on the Arabic page: the small one and the large one (which has no English name).
    DailyInventoryPage* page = openForm("ar");
    ASSERT_NE(page, nullptr);
    await(InventoryLocalRepository(store).save(gone));
    await(InventoryLocalRepository(store).save(renamed));
    for (const int row : {1, 0}) {
        choose(page, QStringLiteral("SKU-V37"), row);
        page->typeField()->setCurrentIndex(2);
        page->quantityField()->setText(QStringLiteral("1"));
        page->recordButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
    }
    const struct {
        const char* language;
        QStringList rows;
    } cases[] = {
        {"en",
         {QStringLiteral("Olive oil - Small"), QStringLiteral("Olive oil - كبير"), QStringLiteral("شاي قديم"),
          QStringLiteral("زيت - صغير")}},
        {"ar",
         {QStringLiteral("زيت زيتون - صغير"), QStringLiteral("زيت زيتون - كبير"), QStringLiteral("شاي قديم"),
          QStringLiteral("زيت - صغير")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        page = openForm(c.language);
        ASSERT_NE(page, nullptr);
        const auto rows = [&] {
            QStringList shown;
            const QAbstractItemModel* model = page->log()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                shown << model->index(row, 0).data().toString();
            return shown;
        };
        EXPECT_TRUE(waitUntil([&] { return rows() == c.rows; })) << rows().join(u'|').toStdString();
    }
    // What is stored keeps the names the movements were recorded under.
    const std::vector<InventoryAdjustment> stored = await(InventoryLocalRepository(store).all());
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].productName, QStringLiteral("زيت زيتون - صغير"));
}

// The inventory controller refuses a recording to an employee who may not manage the inventory,
// whoever calls it; the page says so in its own language (and nothing moves).
TEST_F(DailyInventoryUi, AControllersRefusalReadsInThePagesLanguage) {
    Employee waiter;
    waiter.id = QStringLiteral("77");
    waiter.role = QStringLiteral("waiter");
    open(QStringLiteral("/inventory-jard"), manager, "en", [waiter](ProviderContainer& providers) {
        InventoryController::Dependencies deps;
        deps.adjustments = providers.read(inventoryLocalRepositoryProvider);
        deps.stock = providers.read(localStockRepositoryProvider);
        deps.queue = providers.read(offlineQueueProvider);
        deps.activeEmployee = [waiter] { return waiter; };
        auto controller = std::make_shared<InventoryController>(std::move(deps));
        tpos::waitFor(controller->load());
        providers.overrideWith(inventoryControllerProvider, controller);
    });
    DailyInventoryPage* page = inventoryPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->searchField()->isVisible(); }));
    choose(page, QStringLiteral("SKU-V37"), 0);
    page->quantityField()->setText(QStringLiteral("7"));
    page->recordButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        return AppToast::current() &&
               AppToast::current()->message() == "Save failed: This employee may not manage the inventory.";
    })) << (AppToast::current() ? AppToast::current()->message().toStdString() : "no message");
    EXPECT_EQ(balance("371"), 10) << "nothing moved";
}

// The results drop down over the form under the search field, at any width: nothing under them
// moves. Keys move through them and pick one; Escape, an emptied field, a choice and a press
// elsewhere close them.
TEST_F(DailyInventoryUi, TheResultsDropDownOverTheForm) {
    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    terminal->window.resize(1280, 720);
    QLineEdit* field = page->searchField();
    QListWidget* list = page->results();
    auto* hint = shown<QLabel>(QStringLiteral("InventorySelectHint"));
    ASSERT_NE(hint, nullptr);
    const auto box = [page](QWidget* widget) { return QRect(widget->mapTo(page, QPoint()), widget->size()); };
    const auto hangsUnderTheField = [&] {
        const QRect drop = box(list);
        EXPECT_GE(drop.top(), box(field).bottom());
        EXPECT_LE(drop.top(), box(field).bottom() + 12);
        EXPECT_EQ(drop.left(), box(field).left());
        EXPECT_EQ(drop.width(), field->width());
        EXPECT_LE(drop.height(), 250);
        const QPoint centre = list->mapToGlobal(list->rect().center());
        QWidget* top = QApplication::widgetAt(centre);
        if (!top) top = terminal->window.childAt(terminal->window.mapFromGlobal(centre));
        EXPECT_TRUE(top == list || list->isAncestorOf(top)) << "the list is on top of the form";
    };
    const QRect hintBefore = box(hint);

    field->setFocus();
    QTest::keyClicks(field, "SKU-V37");
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->count() == 2; }));
    EXPECT_EQ(box(hint), hintBefore) << "the form does not move";
    EXPECT_TRUE(box(list).intersects(hintBefore)) << "the list covers what lies under the field";
    hangsUnderTheField();

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(field->text(), "SKU-V37") << "Escape keeps the typed text";
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(list->isVisible()) << "Down opens the list again";
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1) << "the last row holds";
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(page->selected().has_value());
    EXPECT_EQ(page->selected()->selectedVariantId(), QStringLiteral("372"));
    EXPECT_FALSE(list->isVisible());

    // A narrow window puts the log under the form; the list follows the field.
    terminal->window.resize(820, 720);
    ASSERT_TRUE(waitUntil([&] { return page->width() <= DailyInventoryPage::sideBySideAbove; }));
    field->clear();
    QTest::keyClicks(field, "SKU-V37");
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    settleUi();
    hangsUnderTheField();
    terminal->window.resize(1280, 720);
    ASSERT_TRUE(waitUntil([&] { return page->width() > DailyInventoryPage::sideBySideAbove; }));
    settleUi();
    hangsUnderTheField();

    // A tap on a row picks it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
    EXPECT_EQ(page->selected()->selectedVariantId(), QStringLiteral("371"));

    // An emptied field and a press elsewhere close it.
    field->clear();
    field->setText(QStringLiteral("SKU-V37"));
    ASSERT_TRUE(list->isVisible());
    field->clear();
    EXPECT_FALSE(list->isVisible());
    field->setText(QStringLiteral("SKU-V37"));
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(shown<QWidget>(QStringLiteral("InventoryLogPanel")), Qt::LeftButton);
    EXPECT_FALSE(list->isVisible());
}

// The mouse wheel turned over the entry's type scrolls the page on the small screen, where the form
// is taller than the window, and on the common one, where all of it shows, it changes nothing
// either: the type stays as chosen and the typed count stays, where the list used to take the
// wheel, change the type and empty the count.
TEST_F(DailyInventoryUi, TheWheelOverTheTypeScrollsThePageAndChangesNothing) {
    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    for (const QSize size : {QSize(1024, 600), QSize(1280, 720)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const bool scrolls = size.height() < 720;
        terminal->window.resize(size);
        choose(page, QStringLiteral("SKU-V37"), 0);
        page->quantityField()->setText(QStringLiteral("7"));
        QComboBox* type = page->typeField();
        QScrollArea* scroll = nullptr;
        for (QWidget* parent = type->parentWidget(); parent && !scroll; parent = parent->parentWidget())
            scroll = qobject_cast<QScrollArea*>(parent);
        ASSERT_NE(scroll, nullptr);
        settleUi();
        scroll->ensureWidgetVisible(type);
        QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_EQ(bar->maximum() > 0, scrolls);
        bool moved = false;
        for (const bool down : {true, false}) {
            const int before = bar->value();
            tpos::testing::turnWheelOver(type, down);
            settleUi();
            EXPECT_EQ(type->currentData().toString(), InventoryAdjustment::stockCount) << "the type stays";
            EXPECT_EQ(page->quantityField()->text(), "7") << "the count stays";
            if (bar->value() != before) {
                moved = true;
                EXPECT_EQ(bar->value() > before, down) << "the page scrolls the way the wheel turned";
            }
        }
        EXPECT_EQ(moved, scrolls) << "the wheel scrolls the page where it is taller than the window";
    }
}

// The count reaches the back-office, which moves that variant alone; the pull and the register
// context that follow bring 7 back, not the old 10 and not the change applied a second time.
TEST_F(DailyInventoryUi, TheBackOfficeKeepsTheCountAndTheNextPullBringsItBack) {
    DailyInventoryPage* page = openForm();
    ASSERT_NE(page, nullptr);
    choose(page, QStringLiteral("SKU-V37"), 0);
    ASSERT_TRUE(page->selected().has_value());
    ASSERT_EQ(page->selected()->stockQuantity(), 10);
    page->quantityField()->setText(QStringLiteral("7"));
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));

    const std::shared_ptr<SyncService> sync = terminal->container.read(syncServiceProvider);
    const auto serverStock = [&](const char* variant) -> BackofficeJson {
        for (const BackofficeJson& product : backoffice->state().products) {
            if (product.value("id", 0) != 37) continue;
            for (const BackofficeJson& entry : product["variants"]) {
                if (std::to_string(entry.value("id", 0)) == variant) return entry["stock_quantity"];
            }
        }
        return nullptr;
    };
    for (int round = 0; round < 2; ++round) {
        const SyncResult result = await(sync->synchronize(true));
        EXPECT_EQ(result.failed, 0) << "round " << round;
        EXPECT_EQ(serverStock("371"), 7) << "round " << round;
        EXPECT_EQ(serverStock("372"), 3) << "the other variant, round " << round;
        EXPECT_EQ(balance("371"), 7) << "round " << round;
        EXPECT_EQ(balance("372"), 3) << "round " << round;
    }
    BackofficeJson balances = BackofficeJson::array();
    for (const BackofficeJson& change : backoffice->state().changes) {
        if (change.value("entity_type", "") == "stock_balance") balances.push_back(change["payload"]);
    }
    ASSERT_EQ(balances.size(), 1u) << balances.dump();
    EXPECT_EQ(balances[0]["product_variant_id"], 371);
    EXPECT_EQ(balances[0]["quantity"], 7);

    // The reloaded register context carries the figures the back-office now has.
    choose(page, QStringLiteral("SKU-V37"), 0);
    EXPECT_EQ(page->selected()->stockQuantity(), 7);
    choose(page, QStringLiteral("SKU-V37"), 1);
    EXPECT_EQ(page->selected()->stockQuantity(), 3);
}

// A figure below zero reads "-13" on an Arabic screen wherever it shows: the stock of a variant sold
// beyond what was recorded (the selected entry, the search results, the product grid's badge), the
// difference a count makes and the movement it leaves in the log. Each is a left-to-right island, so
// the right-to-left line keeps the sign before the number.
TEST_F(DailyInventoryUi, SignedFiguresKeepTheirSignBeforeTheNumberInArabic) {
    BackofficeJson& variants = backoffice->state().products.back()["variants"];
    variants[0]["stock_quantity"] = 13;  // counted as none
    variants[1]["stock_quantity"] = -13; // sold beyond the recorded stock
    DailyInventoryPage* page = openForm("ar");
    ASSERT_NE(page, nullptr);
    const auto shownText = [&](const char* name) {
        auto* label = shown<QLabel>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    };
    QStringList places;
    QStringList texts;
    const auto keep = [&](const char* place, const QString& text) {
        places << QString::fromLatin1(place);
        texts << text;
    };

    page->searchField()->setText(QStringLiteral("SKU-V37"));
    ASSERT_TRUE(waitUntil([&] { return page->results()->count() == 2; }));
    keep("the search result's stock",
         page->results()->item(1)->data(InventoryResultDelegate::stockRole).toString());
    page->selectResult(1);
    ASSERT_TRUE(page->selected().has_value());
    ASSERT_EQ(page->selected()->selectedVariantId(), QStringLiteral("372"));
    keep("the selected entry's stock", shownText("InventorySelectedStock"));
    ProductGridModel grid;
    grid.setShowsStock(true);
    grid.setCatalogue({*page->selected()}, {});
    ASSERT_EQ(grid.count(), 1);
    keep("the product grid's badge", grid.indexOf(0).data(ProductGridModel::badgeRole).toString());

    choose(page, QStringLiteral("SKU-V37"), 0);
    ASSERT_EQ(page->selected()->selectedVariantId(), QStringLiteral("371"));
    page->quantityField()->setText(QStringLiteral("0"));
    keep("the count's difference", page->differenceLabel()->text());
    page->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return page->log()->model()->rowCount() > 0; }));
    keep("the log's movement",
         page->log()->model()->index(0, 0).data(InventoryLogDelegate::chipRole).toString());

    const QString island = leftToRightIsland(QStringLiteral("-13"));
    for (qsizetype i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(places[i].toStdString() + ": " + texts[i].toStdString());
        EXPECT_TRUE(texts[i].contains(island)) << "a left-to-right island";
        const qsizetype sign = texts[i].indexOf(QStringLiteral("-13"));
        ASSERT_GE(sign, 0);
        tpos::testing::LaidOutLine line(texts[i], Qt::RightToLeft);
        EXPECT_TRUE(line.leftOf(sign, sign + 1)) << "the sign before the 1";
        EXPECT_TRUE(line.leftOf(sign + 1, sign + 2)) << "the 1 before the 3";
    }
}

TEST_F(DailyInventoryUi, AModeWithoutStockShowsTheNotice) {
    backoffice->state().posMode = "hybrid";
    open(QStringLiteral("/inventory-jard"), manager, "en");
    ASSERT_NE(inventoryPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(QStringLiteral("InventoryRetailOnly")) != nullptr; }));
    EXPECT_FALSE(inventoryPage()->searchField()->isVisible());
}

TEST_F(DailyInventoryUi, Screenshots) {
    const ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        DailyInventoryPage* page = openForm(language);
        ASSERT_NE(page, nullptr);
        if (QString::fromLatin1(language) == QLatin1String("ar")) {
            choose(page, QStringLiteral("SKU-V37"), 1);
            page->typeField()->setCurrentIndex(2);
            page->quantityField()->setText(QStringLiteral("1"));
            page->notesField()->setPlainText(QStringLiteral("كسر أثناء النقل"));
            page->recordButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !page->selected().has_value(); }));
        }
        choose(page, QStringLiteral("SKU-V37"), 0);
        page->quantityField()->setText(QStringLiteral("7"));
        AppToast::dismissCurrent();
        shoot(QStringLiteral("daily_inventory_%1").arg(QString::fromLatin1(language)));
        // The results open over the selected entry's panel.
        page->searchField()->clear();
        page->searchField()->setText(QStringLiteral("SKU"));
        ASSERT_TRUE(waitUntil([&] { return page->results()->isVisible(); }));
        shoot(QStringLiteral("daily_inventory_search_%1").arg(QString::fromLatin1(language)));
    }
}
