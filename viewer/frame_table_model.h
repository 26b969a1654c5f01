// TFrameTableModel: the frame inspector's rows, one a frame, made from the library's frame facts
// when a view asks for them, so that an animation of thousands of frames costs one small record a
// frame. The played delay follows the speed and timing it is given; the frame on screen is shown
// in bold; a held frame is marked once the held-frame finder has reached it.
#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractTableModel>

#include "gif/frame_facts.h"

class TTextStore;
class THeldFrameFinder;

class TFrameTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        colFrame,
        colDelay,
        colPlayed,
        colDisposal,
        colRectangle,
        colColorTable,
        colTransparent,
        colInterlaced,
        colHeld,
        ColumnCount
    };

    explicit TFrameTableModel(const TTextStore& Texts, QObject* Parent = nullptr);

    // New rows: every held mark unknown again.
    void SetFrames(std::vector<TGIFFrameFacts> Frames);
    void SetTiming(bool BrowserTiming, int SpeedPercent);
    // Takes the held marks of rows From .. To - 1 from Finder.
    void TakeHeld(const THeldFrameFinder& Finder, int From, int To);
    // The row shown in bold; -1 for none.
    void SetCurrentRow(int Row);
    int CurrentRow() const { return FCurrentRow; }
    // The texts changed: the header and the worded cells are read again.
    void TextsChanged();

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;

private:
    QString Text(const char* Key) const;
    QString CellText(const TGIFFrameFacts& Frame, int Column) const;
    void RowChanged(int Row);

    const TTextStore& FTexts;
    std::vector<TGIFFrameFacts> FFrames;
    // -1 not known yet, else 0 or 1.
    std::vector<int8_t> FHeld;
    bool FBrowserTiming = false;
    int FSpeedPercent = 100;
    int FCurrentRow = -1;
};
