// TLazyMimeData: clipboard content whose blocks are made only when a client asks for one.
//
// Encoding a large picture takes seconds and hundreds of megabytes; most copies are never pasted,
// and those that are want one type of the several offered. So each block is a producer, called
// the first time its type is asked for; the bytes it made are kept for later requests and the
// producer (with the snapshot it holds) is let go. Producers must capture what they encode as it
// is at copy time, never a reference to something the program goes on changing.
//
// Qt asks for the data on the GUI thread (QClipboard serves other programs from its event loop),
// so the object needs no lock.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>

class TLazyMimeData : public QMimeData {
public:
    // Empty bytes from a producer mean the block could not be made: the client gets nothing.
    using TProducer = std::function<QByteArray()>;

    // Offers MimeType, made by Produce when asked; replaces an earlier offer of the same type.
    void Offer(const QString& MimeType, TProducer Produce);
    // Offers MimeType with bytes made already.
    void OfferBytes(const QString& MimeType, const QByteArray& Bytes);
    // True once the block of MimeType has been made (asked for, or offered as bytes).
    bool IsMade(const QString& MimeType) const;

    QStringList formats() const override;
    bool hasFormat(const QString& MimeType) const override;

protected:
    QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

private:
    struct TBlock {
        QString MimeType;
        TProducer Produce;
        std::optional<QByteArray> Made;
    };
    TBlock* Find(const QString& MimeType) const;

    // Made on request from const accessors, as QMimeData's interface asks.
    mutable std::vector<TBlock> blocks_;
};
