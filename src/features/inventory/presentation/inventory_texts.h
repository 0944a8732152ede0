#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The daily inventory page's texts, in the language of a widget's tree or of a code.
class InventoryTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString title() const { return screen("inventoryTitle"); }
    QString retailOnly() const { return screen("inventoryRetailOnly"); }
    QString typeCountList() const { return screen("inventoryTypeCountList"); }
    QString typeAdjustmentList() const { return screen("inventoryTypeAdjustmentList"); }
    QString typeWasteList() const { return screen("inventoryTypeWasteList"); }
    QString typeCountLog() const { return screen("inventoryTypeCountLog"); }
    QString typeAdjustmentLog() const { return screen("inventoryTypeAdjustmentLog"); }
    QString typeWasteLog() const { return screen("inventoryTypeWasteLog"); }
    QString quantityCount() const { return screen("inventoryQuantityCount"); }
    QString quantityAdjustment() const { return screen("inventoryQuantityAdjustment"); }
    QString quantityWaste() const { return screen("inventoryQuantityWaste"); }
    QString formTitle() const { return screen("inventoryFormTitle"); }
    QString searchLine() const { return screen("inventorySearchLine"); }
    QString searchHint() const { return screen("inventorySearchHint"); }
    QString clearSelection() const { return screen("inventoryClearSelection"); }
    QString barcode() const { return screen("inventoryBarcode"); }
    QString currentStock() const { return screen("inventoryCurrentStock"); }
    QString selectHint() const { return screen("inventorySelectHint"); }
    QString selectedItem() const { return screen("inventorySelectedItem"); }
    QString sku() const { return screen("inventorySku"); }
    QString recordedStock() const { return screen("inventoryRecordedStock"); }
    QString units() const { return screen("inventoryUnits"); }
    QString typeLabel() const { return screen("inventoryTypeLabel"); }
    QString enterQuantity() const { return screen("inventoryEnterQuantity"); }
    QString invalidQuantity() const { return screen("inventoryInvalidQuantity"); }
    QString negativeCount() const { return screen("inventoryNegativeCount"); }
    QString wholeUnits() const { return screen("inventoryWholeUnits"); }
    QString notAllowed() const { return screen("inventoryNotAllowed"); }
    QString difference() const { return screen("inventoryDifference"); }
    QString notes() const { return screen("inventoryNotes"); }
    QString notesHint() const { return screen("inventoryNotesHint"); }
    QString record() const { return screen("inventoryRecord"); }
    QString zeroQuantity() const { return screen("inventoryZeroQuantity"); }
    QString saveFailed() const { return screen("inventorySaveFailed"); }
    QString recorded() const { return screen("inventoryRecorded"); }
    QString logTitle() const { return screen("inventoryLogTitle"); }
    QString logEmpty() const { return screen("inventoryLogEmpty"); }
    QString logType() const { return screen("inventoryLogType"); }
};

} // namespace tpos
