// TFrameInspector: the panel beside the picture that tells what the shown file is made of. For a
// GIF: its version, logical screen, global table, background index, loop count, frames, the time
// one pass plays at the current speed and timing, file size and comments, and a table with one
// row a frame (TFrameTableModel). For any other picture: its kind, size and colour depth.
//
// It observes the document: new facts when a picture is shown, none when it is closed. The row of
// the frame on screen follows ShowFrame; choosing a row (click, arrow keys) asks for that frame
// through FrameChosen. Held frames are found while the panel is visible and the program idle, a
// slice at a time, so that playback never waits for them.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "gif/frame_facts.h"
#include "viewer/picture_info.h"

class QLabel;
class QTableView;
class TFrameTableModel;
class THeldFrameFinder;
class TGIFImage;
class TPictureDocument;
class TTextStore;

class TFrameInspector : public QWidget {
    Q_OBJECT
public:
    TFrameInspector(TPictureDocument& Document, const TTextStore& Texts, QWidget* Parent = nullptr);
    ~TFrameInspector() override;

    // The kinds' names in the window's language.
    void SetKindNames(std::function<QString(TPictureKind)> Names) { FKindNames = std::move(Names); }
    // The width the panel asks for where it is first laid out.
    void SetPreferredWidth(int Width) {
        FPreferredWidth = Width;
        updateGeometry();
    }
    QSize sizeHint() const override;
    // Reads the shown picture's facts again.
    void Refresh();
    // The speed or the timing changed: the played delays and the play time follow.
    void RefreshTiming();
    // Marks and scrolls to the row of frame Index (-1: none) without asking for the frame.
    void ShowFrame(int Index);

    // What the panel shows, for tests and the window: the fact lines as (text key, value), the
    // rows, and the row marked as on screen.
    const std::vector<std::pair<QString, QString>>& Facts() const { return FFacts; }
    QString Fact(const QString& Key) const;
    TFrameTableModel& Model() const { return *FModel; }
    QTableView* Table() const { return tableFrames; }
    int ShownRow() const;
    // Every playable frame's held mark is known.
    bool HeldFramesKnown() const;

signals:
    // The user chose the row of frame Index.
    void FrameChosen(int Index);
    void Resized();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Clear();
    void ShowFacts();
    void FitColumns();
    void SelectShownRow();
    void ApplyTexts();
    void timerHeldTimer();
    void CurrentRowChanged(int Row);
    QString Text(const char* Key) const;

    TPictureDocument& FDocument;
    const TTextStore& FTexts;
    // The GIF the facts and the finder were made from; null for any other picture.
    TGIFImage* FGif = nullptr;
    TGIFFileFacts FFileFacts;
    std::function<QString(TPictureKind)> FKindNames;
    std::vector<std::pair<QString, QString>> FFacts;
    std::unique_ptr<THeldFrameFinder> FHeldFinder;
    bool FFollowing = false;
    int FPreferredWidth = 0;

    QLabel* labelFacts = nullptr;
    QTableView* tableFrames = nullptr;
    TFrameTableModel* FModel = nullptr;
    QTimer timerHeld;
};
