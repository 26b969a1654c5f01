/*
 * Table model with one row per GIF frame. It holds each frame's facts, a held mark per frame (-1
 * unknown, 0 no, 1 yes), the timing that drives the Played column, and the row drawn in bold.
 * SetFrames resets all of these together. SetTiming, TakeHeld, SetCurrentRow and TextsChanged
 * signal only the cells, roles or headers that they change, so the view repaints only those. Words
 * in cells and headers are looked up in the text store's Inspector section each time they are
 * asked for.
 */
#include "viewer/frame_table_model.h"

#include <QFont>

#include "gif/held_frames.h"
#include "gif/painter.h"
#include "settings/text_store.h"

namespace {

// The header text keys, in column order; headerData indexes this array by section.
constexpr std::array<const char*, TFrameTableModel::ColumnCount> HeaderKeys = {
    "Frame",      "Delay",       "Played",     "Disposal", "Rectangle",
    "ColorTable", "Transparent", "Interlaced", "Held"};

// Number columns are right-aligned so their digits line up.
bool IsNumberColumn(int Column) {
    return Column == TFrameTableModel::colFrame || Column == TFrameTableModel::colDelay ||
           Column == TFrameTableModel::colPlayed || Column == TFrameTableModel::colTransparent;
}

} // namespace

TFrameTableModel::TFrameTableModel(const TTextStore& Texts, QObject* Parent)
    : QAbstractTableModel(Parent), FTexts(Texts) {}

QString TFrameTableModel::Text(const char* Key) const {
    return FTexts.Text(QStringLiteral("Inspector"), QLatin1String(Key));
}

void TFrameTableModel::SetFrames(std::vector<TGIFFrameFacts> Frames) {
    beginResetModel();
    FFrames = std::move(Frames);
    // Every held mark starts as -1, shown as an ellipsis, until the finder reports it.
    FHeld.assign(FFrames.size(), -1);
    FCurrentRow = -1;
    endResetModel();
}

void TFrameTableModel::SetTiming(bool BrowserTiming, int SpeedPercent) {
    if (BrowserTiming == FBrowserTiming && SpeedPercent == FSpeedPercent)
        return;
    FBrowserTiming = BrowserTiming;
    FSpeedPercent = SpeedPercent;
    if (!FFrames.empty())
        emit dataChanged(index(0, colPlayed), index(rowCount() - 1, colPlayed));
}

void TFrameTableModel::TakeHeld(const THeldFrameFinder& Finder, int From, int To) {
    // To is clamped to the row count; an empty or reversed range emits nothing.
    To = std::min(To, rowCount());
    if (From >= To)
        return;
    for (int row = From; row < To; ++row)
        FHeld[static_cast<size_t>(row)] = Finder.Held(row) ? 1 : 0;
    emit dataChanged(index(From, colHeld), index(To - 1, colHeld));
}

void TFrameTableModel::SetCurrentRow(int Row) {
    if (Row == FCurrentRow)
        return;
    // The old row loses its bold and the new one gains it. RowChanged skips -1 and any row out of
    // range.
    const int old = std::exchange(FCurrentRow, Row);
    RowChanged(old);
    RowChanged(Row);
}

void TFrameTableModel::RowChanged(int Row) {
    if (Row >= 0 && Row < rowCount())
        emit dataChanged(index(Row, 0), index(Row, ColumnCount - 1), {Qt::FontRole});
}

void TFrameTableModel::TextsChanged() {
    // Headers and every cell are fetched again, since words such as the disposal names and "Yes"
    // come from the text store.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!FFrames.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int TFrameTableModel::rowCount(const QModelIndex& Parent) const {
    // A flat table: a valid parent has no children.
    return Parent.isValid() ? 0 : static_cast<int>(FFrames.size());
}

int TFrameTableModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : ColumnCount;
}

QString TFrameTableModel::CellText(const TGIFFrameFacts& Frame, int Column) const {
    switch (Column) {
    case colFrame:
        // Counted from 1, as the status bar's frame counter counts.
        return QString::number(Frame.Index + 1);
    case colDelay:
        // A frame without a stored delay shows "-".
        return Frame.StoredDelay ? QString::number(*Frame.StoredDelay) : QStringLiteral("-");
    case colPlayed:
        // An empty frame shows "-". Otherwise a missing delay counts as 0 before timing and speed
        // are applied.
        if (Frame.Empty)
            return QStringLiteral("-");
        return QString::number(
            PlayedDelayMs(Frame.StoredDelay.value_or(0), FBrowserTiming, FSpeedPercent));
    case colDisposal:
        if (!Frame.Disposal)
            return QStringLiteral("-");
        // Disposals 0–3 have names; any higher value, e.g. 5, shows the reserved text followed by
        // "(5)".
        if (*Frame.Disposal <= 3)
            return Text(std::array{"Disposal0", "Disposal1", "Disposal2",
                                   "Disposal3"}[static_cast<size_t>(*Frame.Disposal)]);
        return QStringLiteral("%1 (%2)").arg(Text("DisposalReserved")).arg(*Frame.Disposal);
    case colRectangle:
        // Left and top, then the size: for example "10,20 30×40".
        return QStringLiteral("%1,%2 %3\u00d7%4")
            .arg(Frame.Left)
            .arg(Frame.Top)
            .arg(Frame.Width)
            .arg(Frame.Height);
    case colColorTable:
        // A frame with no local table shows "Global".
        return Frame.LocalColors > 0 ? QString::number(Frame.LocalColors) : Text("Global");
    case colTransparent:
        return Frame.TransparentIndex >= 0 ? QString::number(Frame.TransparentIndex)
                                           : QStringLiteral("-");
    case colInterlaced:
        return Frame.Interlaced ? Text("Yes") : QString();
    case colHeld: {
        const int8_t held = FHeld[static_cast<size_t>(Frame.Index)];
        // -1 shows an ellipsis, 1 shows "Yes", and 0 leaves the cell blank.
        return held < 0 ? QStringLiteral("\u2026") : held == 1 ? Text("Yes") : QString();
    }
    default:
        return {};
    }
}

QVariant TFrameTableModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TGIFFrameFacts& frame = FFrames[static_cast<size_t>(Index.row())];
    switch (Role) {
    case Qt::DisplayRole:
        return CellText(frame, Index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (IsNumberColumn(Index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole:
        // Only the marked row gets a font, which is bold; the other rows keep the view's default.
        if (Index.row() == FCurrentRow) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant TFrameTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 ||
        Section >= ColumnCount)
        return {};
    // The unit on a line of its own keeps the number columns narrow.
    QString text = Text(HeaderKeys[static_cast<size_t>(Section)]);
    // A text such as "Played (ms)" becomes two lines, "Played" and "(ms)".
    return text.replace(QStringLiteral(" ("), QStringLiteral("\n("));
}
