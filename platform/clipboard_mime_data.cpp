/*
 * Implements TLazyMimeData. Blocks sit in a vector that is searched linearly by MIME type.
 * retrieveData runs a block's producer the first time Qt asks for that type, then keeps the bytes.
 */
#include "platform/clipboard_mime_data.h"

#include <exception>
#include <new>

#include <QVariant>
#include <QtGlobal>

// Returning a writable pointer from a const method works because blocks_ is mutable; the pointer
// stays valid only until blocks_ next grows.
TLazyMimeData::TBlock* TLazyMimeData::Find(const QString& MimeType) const {
    for (TBlock& block : blocks_)
        if (block.MimeType == MimeType)
            return &block;
    return nullptr;
}

void TLazyMimeData::Offer(const QString& MimeType, TProducer Produce) {
    if (TBlock* block = Find(MimeType)) {
        block->Produce = std::move(Produce);
        block->Made.reset();
        return;
    }
    blocks_.push_back({MimeType, std::move(Produce), std::nullopt});
}

void TLazyMimeData::OfferBytes(const QString& MimeType, const QByteArray& Bytes) {
    // Offering no producer first resets any earlier bytes; then the bytes are stored, so
    // retrieveData never calls a producer for this block.
    Offer(MimeType, nullptr);
    Find(MimeType)->Made = Bytes;
}

bool TLazyMimeData::IsMade(const QString& MimeType) const {
    const TBlock* block = Find(MimeType);
    return block != nullptr && block->Made.has_value();
}

QStringList TLazyMimeData::formats() const {
    QStringList types;
    for (const TBlock& block : blocks_)
        types.append(block.MimeType);
    return types;
}

bool TLazyMimeData::hasFormat(const QString& MimeType) const {
    return Find(MimeType) != nullptr;
}

QVariant TLazyMimeData::retrieveData(const QString& MimeType, QMetaType Type) const {
    TBlock* block = Find(MimeType);
    // Types this object does not offer go to QMimeData's own handling.
    if (block == nullptr)
        return QMimeData::retrieveData(MimeType, Type);
    if (!block->Made) {
        // Made once, even when it fails: a client asking again gets the same answer at once.
        TProducer produce = std::move(block->Produce);
        block->Produce = nullptr;
        block->Made = QByteArray();
        // Called from the clipboard's event handling: nothing may escape into Qt.
        try {
            if (produce)
                block->Made = produce();
        } catch (const std::exception& error) {
            qWarning("Cannot make the clipboard's %s data: %s", qPrintable(MimeType), error.what());
        }
    }
    // Empty bytes give an invalid QVariant, so the client receives no data.
    if (block->Made->isEmpty())
        return {};
    return *block->Made;
}
