// TOpenPreviewDialog: the open dialog, with or without a pane that shows the selected picture.
//
// Qt's own (non-native) file dialog, so that the pane can sit beside the file list on every
// desktop. The pane loads the selected file through TPicture, so every registered picture kind
// shows; a GIF animates as the GIF defaults in force say (the window turns animation on at 100 %
// while the dialog runs) and its painter ends when the pane lets the picture go.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QLabel;
class TPicturePreview;

class TOpenPreviewDialog : public QFileDialog {
    Q_OBJECT
public:
    TOpenPreviewDialog(QWidget* Parent, bool WithPreview);
    ~TOpenPreviewDialog() override;

    // The window's filter: description and pattern list in turn, separated by "|", patterns
    // separated by ";" (e.g. "All known images (*.gif; *.jpg)|*.gif; *.jpg|Gif (*.gif)|*.gif").
    // The first entry is selected.
    void SetFilterText(const QString& Filter);
    // The same filter as Qt's name filters: "description (pattern pattern)".
    static QStringList NameFiltersFrom(const QString& Filter);

    // The chosen file; empty when none was chosen.
    QString FileName() const;
    bool HasPreview() const { return preview_ != nullptr; }
    // The file the pane shows, empty when it shows nothing.
    QString PreviewFileName() const;
    // Empties the pane: its picture is freed, which ends a running animation.
    void ReleasePreview();

    void setVisible(bool Visible) override;

private:
    void AttachPane();
    void FitDetailColumns();
    void ShowPreview(const QString& Path);

    TPicturePreview* preview_ = nullptr;
    bool paneAttached_ = false;
    bool columnsFitted_ = false;
};
