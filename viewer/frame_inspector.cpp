/*
 * Builds the inspector panel: a rich-text label of facts laid out in two column pairs, above a
 * table view over TFrameTableModel. Refresh runs at construction and on LoadEnded. It reads the
 * document's GIF facts, fills the model, fits the columns, and creates a THeldFrameFinder. While
 * the panel is visible, timerHeld advances that finder in 4 ms slices and copies each newly known
 * held mark into the model. Clear runs on PictureReplaced and when playback turns Empty, and drops
 * the finder and the GIF's facts. ShowFrame marks the on-screen row and selects it with FFollowing
 * set, so only a selection the user makes emits FrameChosen.
 */
#include "viewer/frame_inspector.h"

#include <algorithm>

#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

#include "gif/gif_image.h"
#include "gif/held_frames.h"
#include "settings/text_store.h"
#include "viewer/frame_table_model.h"
#include "viewer/picture_document.h"
#include "viewer/picture_info.h"

namespace {

// How long one idle slice of the held-frame search may take: well below a frame's time, so that
// playback on the same thread keeps its pace.
constexpr int HeldSliceMs = 4;
// Rows measured at each end of the table when its columns are fitted.
constexpr int SampledRows = 100;

QString RevisionText(TGIFRevision Revision) {
    switch (Revision) {
    // Any revision other than the two named ones shows "-".
    case rev87a:
        return QStringLiteral("87a");
    case rev89a:
        return QStringLiteral("89a");
    default:
        return QStringLiteral("-");
    }
}

QString SecondsText(int64_t Ms, const QLocale& Locale) {
    // Milliseconds are shown as seconds with two decimals in the locale's notation: 1500 gives
    // "1.50 s", or "1,50 s" where a comma is the decimal mark.
    return Locale.toString(static_cast<double>(Ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

} // namespace

TFrameInspector::TFrameInspector(TPictureDocument& Document, const TTextStore& Texts,
                                 QWidget* Parent)
    : QWidget(Parent), FDocument(Document), FTexts(Texts) {
    setObjectName(QStringLiteral("frameInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    labelFacts = new QLabel(this);
    labelFacts->setObjectName(QStringLiteral("labelFacts"));
    labelFacts->setTextFormat(Qt::RichText);
    labelFacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelFacts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(labelFacts);

    FModel = new TFrameTableModel(Texts, this);
    tableFrames = new QTableView(this);
    tableFrames->setObjectName(QStringLiteral("tableFrames"));
    tableFrames->setModel(FModel);
    tableFrames->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableFrames->setSelectionMode(QAbstractItemView::SingleSelection);
    tableFrames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableFrames->setAlternatingRowColors(true);
    tableFrames->setShowGrid(false);
    tableFrames->setWordWrap(false);
    tableFrames->verticalHeader()->hide();
    // Rows of one fixed height: the view places thousands of them without measuring any.
    tableFrames->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is one line of the font plus 4 pixels.
    tableFrames->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    tableFrames->horizontalHeader()->setHighlightSections(false);
    tableFrames->horizontalHeader()->setStretchLastSection(true);
    // Room for a few rows whatever the picture: fitting the window to a small picture would
    // otherwise leave the table no more than a line.
    tableFrames->setMinimumHeight(tableFrames->verticalHeader()->defaultSectionSize() * 8 +
                                  2 * fontMetrics().height());
    layout->addWidget(tableFrames, 1);
    connect(tableFrames->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) { CurrentRowChanged(Current.row()); });

    // A zero interval fires each time the event queue has been emptied, so the search only uses
    // otherwise idle time.
    timerHeld.setInterval(0);
    connect(&timerHeld, &QTimer::timeout, this, &TFrameInspector::timerHeldTimer);

    connect(&FDocument, &TPictureDocument::LoadEnded, this, &TFrameInspector::Refresh);
    // The finder reads the GIF: it goes before the picture does.
    connect(&FDocument, &TPictureDocument::PictureReplaced, this, &TFrameInspector::Clear);
    connect(&FDocument, &TPictureDocument::PlaybackStateChanged, this,
            [this](TPlaybackState, TPlaybackState New) {
                if (New == TPlaybackState::Empty)
                    Clear();
            });
    connect(&Texts, &TTextStore::Changed, this, &TFrameInspector::ApplyTexts);
    // Covers a document that already holds a picture when the panel is made.
    Refresh();
}

TFrameInspector::~TFrameInspector() = default;

QSize TFrameInspector::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    // Only the width is overridden, and only once a preferred width above 0 is set; the height
    // stays the layout's own.
    return FPreferredWidth > 0 ? QSize(FPreferredWidth, hint.height()) : hint;
}

QString TFrameInspector::Text(const char* Key) const {
    return FTexts.Text(QStringLiteral("Inspector"), QLatin1String(Key));
}

void TFrameInspector::Clear() {
    // The timer is stopped and the finder dropped before the GIF pointer is cleared. ShowFacts
    // still lists the kind, size and depth, since those come from FDocument and not from the GIF.
    timerHeld.stop();
    FHeldFinder.reset();
    FGif = nullptr;
    FFileFacts = TGIFFileFacts();
    FModel->SetFrames({});
    ShowFacts();
}

void TFrameInspector::Refresh() {
    Clear();
    // Null for any picture that is not a GIF; the table is then hidden and only the general facts
    // are shown.
    FGif = FDocument.Gif();
    if (FGif != nullptr) {
        FFileFacts = ReadFileFacts(*FGif);
        FModel->SetFrames(FFileFacts.Frames);
        FHeldFinder =
            std::make_unique<THeldFrameFinder>(*FGif, FGif->DrawFlags(), FGif->FillColor());
        FitColumns();
        // While hidden, the search does not start here; showEvent starts it later.
        if (isVisible())
            timerHeld.start();
    }
    tableFrames->setVisible(FGif != nullptr);
    RefreshTiming();
}

void TFrameInspector::FitColumns() {
    // The view's own fitting asks the style for every cell's size and took a tenth of a second
    // for 600 frames; the widest text of the rows at both ends, in bold (the marked row), serves
    // as well, as the widths grow with the frame numbers and rectangles toward the end.
    QFont bold = tableFrames->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QFontMetrics headerMetrics(tableFrames->horizontalHeader()->font());
    const int rows = FModel->rowCount();
    // The padding is two average character widths plus 4 pixels.
    const int padding = 2 * metrics.averageCharWidth() + 4;
    for (int column = 0; column < TFrameTableModel::ColumnCount; ++column) {
        int width = 0;
        for (const QString& line :
             FModel->headerData(column, Qt::Horizontal).toString().split(QLatin1Char('\n')))
            width = std::max(width, headerMetrics.horizontalAdvance(line));
        for (int row = 0; row < rows; ++row) {
            // With 1000 rows, rows 0–99 and 900–999 are measured. With 200 rows or fewer, every
            // row is measured.
            if (row == SampledRows && rows > 2 * SampledRows)
                row = rows - SampledRows;
            width = std::max(width, metrics.horizontalAdvance(
                                        FModel->data(FModel->index(row, column)).toString()));
        }
        tableFrames->setColumnWidth(column, width + padding);
    }
}

void TFrameInspector::RefreshTiming() {
    // The table's Played column and the PlayTime fact below both depend on the timing and the
    // speed.
    if (FGif != nullptr)
        FModel->SetTiming(FGif->BrowserTiming(), FGif->PlaybackSpeed());
    ShowFacts();
}

void TFrameInspector::ShowFacts() {
    FFacts.clear();
    const QLocale locale;
    const auto add = [this](const char* Key, const QString& Value) {
        FFacts.emplace_back(QLatin1String(Key), Value);
    };
    const TPictureKind kind = FDocument.Kind();
    // Only kinds ordered after pkUnknown get the kind, size and depth lines.
    if (kind > pkUnknown) {
        // Without SetKindNames the kind's value is empty.
        add("Kind", FKindNames ? FKindNames(kind) : QString());
        // A GIF's size is its logical screen, below.
        if (FGif == nullptr)
            add("Size", QStringLiteral("%1 \u00d7 %2 px")
                            .arg(FDocument.PictureWidth())
                            .arg(FDocument.PictureHeight()));
        // A depth that is absent or 0 is left out.
        if (FDocument.Depth() && *FDocument.Depth() > 0)
            add("Depth", QString::number(*FDocument.Depth()));
    }
    if (FGif != nullptr) {
        const TGIFFileFacts& facts = FFileFacts;
        add("Version", RevisionText(facts.Revision));
        add("Screen",
            QStringLiteral("%1 \u00d7 %2").arg(facts.ScreenWidth).arg(facts.ScreenHeight));
        add("GlobalTable",
            facts.GlobalColors > 0 ? QString::number(facts.GlobalColors) : Text("None"));
        add("Background", QString::number(facts.BackgroundIndex));
        // An absent loop count shows None, 0 shows Endless, and any other count shows as its
        // number, e.g. 3.
        add("Loop", !facts.LoopCount        ? Text("None")
                    : *facts.LoopCount == 0 ? Text("Endless")
                                            : QString::number(*facts.LoopCount));
        add("Frames", QString::number(facts.FrameCount));
        // Only animated GIFs get a play time: one pass at the current speed, followed by the speed
        // itself, e.g. "2.40 s (100 %)".
        if (kind == pkAnimatedGif) {
            const int speed = FGif->PlaybackSpeed();
            add("PlayTime",
                QStringLiteral("%1 (%2 %)")
                    .arg(SecondsText(PassDurationMs(facts, FGif->BrowserTiming(), speed), locale))
                    .arg(speed));
        }
        add("Comments", QString::number(facts.CommentCount));
    }
    if (kind > pkUnknown && !FDocument.FileName().isEmpty())
        add("FileSize",
            FileSizeText(static_cast<uint64_t>(QFileInfo(FDocument.FileName()).size()), locale));

    // Two pairs of columns: the facts take half the height the table is left.
    const size_t rows = (FFacts.size() + 1) / 2;
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    const auto cell = [&](size_t Index) {
        if (Index >= FFacts.size())
            return QString();
        const auto& [key, value] = FFacts[Index];
        // Keys are translated only here, when the HTML is built, so Facts() keeps the untranslated
        // keys. Both keys and values are HTML-escaped.
        return QStringLiteral("<td>%1:&nbsp;</td><td><b>%2</b>&nbsp;&nbsp;&nbsp;</td>")
            .arg(FTexts.Text(QStringLiteral("Inspector"), key).toHtmlEscaped(),
                 value.toHtmlEscaped());
    };
    for (size_t row = 0; row < rows; ++row)
        html += QStringLiteral("<tr>") + cell(row) + cell(row + rows) + QStringLiteral("</tr>");
    html += QStringLiteral("</table>");
    // With no facts the label is blank rather than showing an empty table.
    labelFacts->setText(FFacts.empty() ? QString() : html);
}

QString TFrameInspector::Fact(const QString& Key) const {
    // A linear search by the untranslated key; an unknown key gives an empty string.
    for (const auto& [key, value] : FFacts)
        if (key == Key)
            return value;
    return {};
}

void TFrameInspector::ApplyTexts() {
    FModel->TextsChanged();
    ShowFacts();
}

void TFrameInspector::ShowFrame(int Index) {
    // An index past the last row is treated as -1, so no row is marked.
    if (Index >= FModel->rowCount())
        Index = -1;
    // Marking the same row again does nothing: no reselection and no scrolling.
    if (Index == FModel->CurrentRow())
        return;
    FModel->SetCurrentRow(Index);
    // A hidden panel selects the row when it is shown again.
    if (isVisible())
        SelectShownRow();
}

void TFrameInspector::SelectShownRow() {
    const int row = FModel->CurrentRow();
    // Marking the row is not choosing it: no FrameChosen.
    FFollowing = true;
    if (row < 0) {
        // Row -1 clears the view's selection, so no row is highlighted.
        tableFrames->selectionModel()->clear();
    } else {
        const QModelIndex cell = FModel->index(row, 0);
        tableFrames->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
        tableFrames->scrollTo(cell, QAbstractItemView::EnsureVisible);
    }
    FFollowing = false;
}

int TFrameInspector::ShownRow() const {
    return FModel->CurrentRow();
}

void TFrameInspector::CurrentRowChanged(int Row) {
    // A cleared selection reports row -1, which chooses no frame.
    if (FFollowing || Row < 0)
        return;
    emit FrameChosen(Row);
}

bool TFrameInspector::HeldFramesKnown() const {
    // Without a finder, that is, for no picture or a non-GIF, there is nothing left to find.
    return FHeldFinder == nullptr || FHeldFinder->Done();
}

void TFrameInspector::timerHeldTimer() {
    // The picture may have gone without a signal heard yet.
    if (FHeldFinder == nullptr || FGif == nullptr || FDocument.Gif() != FGif) {
        timerHeld.stop();
        return;
    }
    // Only the rows that this slice made known are copied: if 120 were known before and 180 after,
    // rows 120–179 are updated.
    const int from = FHeldFinder->Known();
    const bool done = FHeldFinder->Advance(HeldSliceMs);
    FModel->TakeHeld(*FHeldFinder, from, FHeldFinder->Known());
    if (done)
        timerHeld.stop();
}

void TFrameInspector::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Resumes an unfinished search, then selects the row that ShowFrame marked while the panel was
    // hidden.
    if (!HeldFramesKnown())
        timerHeld.start();
    SelectShownRow();
}

void TFrameInspector::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    // A hidden panel spends no idle time on the search.
    timerHeld.stop();
}

void TFrameInspector::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    emit Resized();
}
