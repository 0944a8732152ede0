#pragma once

#include "features/catalog/models/pos_product.h"
#include "features/pos/presentation/selling_page.h"

#include <qcorotask.h>

#include <optional>

namespace tpos {

class RetailCartPanel;

// "/pos/retail": the shop's selling screen. A product grid with search and categories, the cart
// beside it (a cart bar and sheet on a narrow window), the barcode scanner, and the keys F4 (pay),
// F6 (hold the cart) and F8 (refund a recent receipt). A website order chosen in the header takes
// the cart panel's place until it is accepted or rejected.
class RetailPosPage : public SellingPage {
    Q_OBJECT
public:
    using Services = SellingPage::Services;

    explicit RetailPosPage(Services services, QWidget* parent = nullptr);
    ~RetailPosPage() override;

    const std::optional<QString>& preparingProduct() const { return _preparing; }
    QString searchText() const { return _search; }
    const std::optional<QString>& selectedCategory() const { return _category; }

    RetailCartPanel* cartPanel() const;

    // What taps, scans and keys run.
    void selectCategory(std::optional<QString> categoryId);
    void setSearch(const QString& text);
    QCoro::Task<> selectProduct(PosProduct product, std::optional<PosProductVariant> variant = std::nullopt);
    QCoro::Task<> holdInvoice();
    QCoro::Task<> showHeldInvoices();

private:
    QWidget* buildSellingScreen() override;
    std::optional<QString> shownCategory() const override { return _category; }
    QString shownSearch() const override { return _search; }
    void chooseCategory(std::optional<QString> categoryId) override { selectCategory(std::move(categoryId)); }
    void catalogueChanged(const PosBootstrap& bootstrap) override;
    std::optional<QString> preparingProductId() const override { return _preparing; }
    void sellingStateChanged(bool selling, bool locked) override;
    QWidget* buildCartPanel(QWidget* host) override;
    void heldKey() override { runWhileShown("hold", &RetailPosPage::holdInvoice); }
    QCoro::Task<> productTapped(PosProduct product) override { return selectProduct(std::move(product)); }
    QCoro::Task<> codeNotFound(QString code) override;
    QCoro::Task<> productScanned(ProductLookupResult found) override;

    QString _search;
    std::optional<QString> _category;
    std::optional<QString> _preparing;
    bool _holding = false; // F6's hold runs: another F6 does nothing
};

} // namespace tpos
