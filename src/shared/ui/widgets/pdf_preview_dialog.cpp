#include "shared/ui/widgets/pdf_preview_dialog.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tpos {

QString PdfPreviewDialog::cleanFileName(const QString& name) {
    QString stem = name.trimmed();
    QString extension = QStringLiteral(".pdf");
    if (stem.endsWith(extension, Qt::CaseInsensitive)) {
        extension = stem.right(4);
        stem.chop(4);
    }
    QString clean;
    for (const QChar c : stem) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                             u == '.' || u == '-' || u == '_';
        clean += allowed ? c : QLatin1Char('_');
    }
    // No hidden file, no way up the folder tree, no name made of replacements alone.
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char('_')))
        clean.remove(0, 1);
    if (clean.isEmpty()) clean = QStringLiteral("document");
    return clean + extension;
}

PdfPreviewDialog::PdfPreviewDialog(QWidget* context, QByteArray pdf, const QString& title,
                                   const QString& fileName)
    : OverlayPanel(Kind::fullScreen, context), _pdf(std::move(pdf)), _fileName(cleanFileName(fileName)) {
    setObjectName(QStringLiteral("PdfPreviewDialog"));
    setPanelColor(QColor::fromRgb(AppColors::background));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("PdfPreviewBar"));
    bar->setFixedHeight(64);
    AppTheme::setSurface(bar, AppTheme::Surface::strip);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    auto* heading = new QLabel(title, bar);
    heading->setObjectName(QStringLiteral("PdfPreviewTitle"));
    AppTheme::setTextRole(heading, AppTheme::TextRole::title);
    row->addWidget(heading, 1);
    auto* printButton = new AppButton(
        KitTexts(this).print(), [this] { print(); }, AppButtonVariant::primary, AppButtonSize::small,
        AppGlyph::printer, false, bar);
    printButton->setObjectName(QStringLiteral("PdfPreviewPrint"));
    row->addWidget(printButton);
    auto* saveButton = new AppButton(
        WidgetLanguage::texts(this).save(), [this] { save(); }, AppButtonVariant::soft, AppButtonSize::small,
        AppGlyph::download, false, bar);
    saveButton->setObjectName(QStringLiteral("PdfPreviewSave"));
    row->addWidget(saveButton);
    auto* closeButton = new AppButton(
        WidgetLanguage::texts(this).close(), [this] { finish(std::nullopt); }, AppButtonVariant::ghost,
        AppButtonSize::small, AppGlyph::close, false, bar);
    closeButton->setObjectName(QStringLiteral("PdfPreviewClose"));
    row->addWidget(closeButton);
    column->addWidget(bar);

    _buffer = new QBuffer(&_pdf, this);
    _buffer->open(QIODevice::ReadOnly);
    _document = new QPdfDocument(this);
    _document->load(_buffer);
    _view = new QPdfView(this);
    _view->setObjectName(QStringLiteral("PdfPreviewView"));
    _view->setDocument(_document);
    _view->setPageMode(QPdfView::PageMode::MultiPage);
    _view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    _view->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(_view, 1);
}

PdfPreviewDialog::~PdfPreviewDialog() {
    // The view renders pages on a worker thread from the document, which reads the buffer: take
    // them down in that order, before the panel's children go in creation order.
    _view->setDocument(nullptr);
    delete _view;
    delete _document;
    delete _buffer;
}

int PdfPreviewDialog::pageCount() const {
    return _document->pageCount();
}

bool PdfPreviewDialog::saveTo(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(_pdf) == _pdf.size() && file.flush();
}

void PdfPreviewDialog::print() {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(_fileName);
    auto* dialog = new QPrintDialog(printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QObject::destroyed, this, [printer] { delete printer; });
    connect(dialog, qOverload<>(&QDialog::accepted), this, [this, printer] {
        QPainter painter;
        if (!painter.begin(printer)) {
            AppToast::show(this, KitTexts(this).couldNotPrint(), ToastKind::failure);
            return;
        }
        for (int page = 0; page < _document->pageCount(); ++page) {
            if (page > 0) printer->newPage();
            const QRect target = painter.viewport();
            const QSizeF points = _document->pagePointSize(page);
            QSize size = points.scaled(target.size(), Qt::KeepAspectRatio).toSize();
            const QImage image = _document->render(page, size);
            painter.drawImage(QRect(target.topLeft(), size), image);
        }
        painter.end();
    });
    dialog->open();
}

void PdfPreviewDialog::save() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto* dialog =
        new QFileDialog(this, WidgetLanguage::texts(this).save(), folder, QStringLiteral("PDF (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->selectFile(_fileName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        const bool saved = saveTo(path);
        AppToast::show(this, saved ? KitTexts(this).fileSaved() : KitTexts(this).couldNotSaveFile(),
                       saved ? ToastKind::success : ToastKind::failure);
    });
    dialog->open();
}

QCoro::Task<> showPdfPreview(QWidget* context, QByteArray pdf, QString title, QString fileName) {
    auto* preview = new PdfPreviewDialog(context, std::move(pdf), title, fileName);
    co_await presentOverlay(preview);
}

} // namespace tpos
