#pragma once

#include "shared/ui/widgets/overlay_host.h"

#include <qcorotask.h>

#include <QByteArray>

class QBuffer;
class QPdfDocument;
class QPdfView;

namespace tpos {

// A full-screen preview of a PDF document (a receipt, an invoice, a shift report) with three
// actions: print through the system's printer dialog, save to a file and close. The file name it
// offers is cleaned to letters, digits, ".", "-" and "_" (names come from server ids) and ends in
// ".pdf".
class PdfPreviewDialog : public OverlayPanel {
    Q_OBJECT
public:
    PdfPreviewDialog(QWidget* context, QByteArray pdf, const QString& title, const QString& fileName);
    ~PdfPreviewDialog() override;

    // "INV/2024 12.pdf" → "INV_2024_12.pdf"; "../x" → "x.pdf"; blank → "document.pdf".
    static QString cleanFileName(const QString& name);

    QString fileName() const { return _fileName; }
    int pageCount() const;
    // Writes the document to `path`; false when it cannot be written.
    bool saveTo(const QString& path) const;
    // Opens the printer dialog and prints the pages when it is accepted.
    void print();
    // Opens a file dialog in the user's documents folder with the cleaned name.
    void save();

private:
    QByteArray _pdf;
    QString _fileName;
    QBuffer* _buffer = nullptr;
    QPdfDocument* _document = nullptr;
    QPdfView* _view = nullptr;
};

// Shows the preview and completes when it is closed.
QCoro::Task<> showPdfPreview(QWidget* context, QByteArray pdf, QString title, QString fileName);

} // namespace tpos
