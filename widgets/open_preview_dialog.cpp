/*
 * Extends Qt's widget-based file dialog for opening one existing file, optionally with a pane
 * beside the file list that loads and draws the chosen picture. The pane and the column fitting
 * are added when the dialog is shown, once Qt has built its widgets. After that, changes of the
 * current item and of the selection both send paths to TPicturePreview::Show, and finishing the
 * dialog releases the loaded picture. NameFiltersFrom turns a bar-separated string of descriptions
 * and patterns into Qt name filters.
 */
#include "widgets/open_preview_dialog.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTreeView>

#include <memory>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"
#include "platform/picture.h"

namespace {
constexpr int PaneWidth = 240;
// Wide enough for the detail view's size, type and date columns beside a name.
constexpr int DetailWidth = 760;
constexpr int PaneMargin = 6;
} // namespace

// The pane: the picture at its own size, or fitted into the pane when larger, centred; the load
// error in its place when the file cannot be shown.
class TPicturePreview : public QFrame {
public:
    explicit TPicturePreview(QWidget* Parent) : QFrame(Parent) {
        setFrameShape(QFrame::StyledPanel);
        setMinimumWidth(PaneWidth);
        // Each change of the loaded picture repaints the pane.
        picture_.OnChange = [this](TObject*) { update(); };
    }

    void Show(const QString& Path) {
        // The current-item and selection signals may both report one file; this check loads it
        // once.
        if (Path == fileName_)
            return;
        Release();
        fileName_ = Path;
        const QFileInfo info(Path);
        // Only regular files are loaded, so a folder or an empty path leaves the pane blank with
        // no message.
        if (info.isFile()) {
            try {
                picture_.LoadFromFile(Path.toStdString());
            } catch (const Exception& error) {
                message_ = QString::fromStdString(error.Message());
            } catch (const std::exception& error) {
                message_ = QString::fromLocal8Bit(error.what());
            }
        }
        update();
    }

    void Release() {
        picture_.SetGraphic(nullptr);
        fileName_.clear();
        message_.clear();
        update();
    }

    // The name is given only while a graphic is held, so after a release it is empty.
    QString FileName() const { return picture_.Graphic() ? fileName_ : QString(); }

protected:
    void paintEvent(QPaintEvent* Event) override {
        QFrame::paintEvent(Event);
        QPainter painter(this);
        const QRect area =
            contentsRect().adjusted(PaneMargin, PaneMargin, -PaneMargin, -PaneMargin);
        TGraphic* graphic = picture_.Graphic();
        if (graphic == nullptr || graphic->Empty()) {
            if (!message_.isEmpty())
                painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, message_);
            return;
        }
        QSize size(graphic->Width(), graphic->Height());
        // Only a picture larger than the area shrinks, aspect kept: 480 x 240 in a 228 x 400 area
        // becomes 228 x 114.
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        const QRect place(area.left() + (area.width() - size.width()) / 2,
                          area.top() + (area.height() - size.height()) / 2, size.width(),
                          size.height());
        TCanvas canvas(painter);
        try {
            // QRect's right and bottom are inclusive, so the + 1 makes the rectangle as wide and
            // high as place.
            graphic->Draw(canvas,
                          {place.left(), place.top(), place.right() + 1, place.bottom() + 1});
        } catch (const Exception& error) {
            message_ = QString::fromStdString(error.Message());
            // Dropping the graphic makes later paints show the error text instead of trying the
            // draw again.
            picture_.SetGraphic(nullptr);
        }
        canvas.ReleaseDisplay();
    }

private:
    TPicture picture_;
    QString fileName_;
    QString message_;
};

TOpenPreviewDialog::TOpenPreviewDialog(QWidget* Parent, bool WithPreview) : QFileDialog(Parent) {
    // The pane and the column fitting need the dialog's own widgets, which a native dialog does
    // not provide.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDefaultSuffix(QStringLiteral("gif"));
    if (!WithPreview)
        return;
    preview_ = new TPicturePreview(this);
    preview_->hide();
    connect(this, &QFileDialog::currentChanged, this, &TOpenPreviewDialog::ShowPreview);
    connect(this, &QFileDialog::finished, this, &TOpenPreviewDialog::ReleasePreview);
}

void TOpenPreviewDialog::setVisible(bool Visible) {
    QFileDialog::setVisible(Visible);
    // The fitting is tried again on each showing until a view with detail columns is found.
    if (Visible && !columnsFitted_)
        FitDetailColumns();
    // Qt makes the dialog's own widgets when it is first shown.
    if (Visible && preview_ != nullptr && !paneAttached_)
        AttachPane();
}

void TOpenPreviewDialog::AttachPane() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // Without a grid layout the pane stays detached, and the next showing tries again.
    if (grid == nullptr)
        return;
    paneAttached_ = true;
    // The pane takes a column of its own to the right of the dialog's grid.
    grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    preview_->show();
    // A file chosen by name or selected from outside does not change the current item: the
    // selection follows every way of choosing.
    QSet<QItemSelectionModel*> models;
    // Views may share a selection model; the set connects each model once.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        if (QItemSelectionModel* model = view->selectionModel(); model && !models.contains(model)) {
            models.insert(model);
            connect(model, &QItemSelectionModel::selectionChanged, this, [this] {
                const QStringList files = selectedFiles();
                ShowPreview(files.isEmpty() ? QString() : files.first());
            });
        }
    // A file already selected when the pane is attached is previewed at once.
    const QStringList files = selectedFiles();
    if (!files.isEmpty())
        ShowPreview(files.first());
}

void TOpenPreviewDialog::FitDetailColumns() {
    // Qt gives the detail columns fixed widths that elide a file's size, type and date
    // ("398...tes", "16 Dec...:55"): they take what their texts need, and the name the rest.
    for (QTreeView* view : findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        if (header->count() < 2)
            continue;
        columnsFitted_ = true;
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The dialog is widened only when some view was fitted and it is narrower than DetailWidth.
    if (columnsFitted_ && width() < DetailWidth)
        resize(DetailWidth, height());
}

TOpenPreviewDialog::~TOpenPreviewDialog() = default;

QStringList TOpenPreviewDialog::NameFiltersFrom(const QString& Filter) {
    QStringList filters;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Parts are read as description and pattern pairs, and an unpaired last part is ignored. "GIF
    // (*.gif)|*.gif;*.GIF|All|*" gives "GIF (*.gif *.GIF)" and "All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // Qt reads the patterns from the last parentheses: they replace the ones shown.
        if (description.endsWith(QLatin1Char(')'))) {
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            // A description that starts with its parenthesis, at position 0, is kept whole.
            if (open > 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!pattern.trimmed().isEmpty())
                patterns << pattern.trimmed();
        // A pair without any pattern adds no filter.
        if (patterns.isEmpty())
            continue;
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

void TOpenPreviewDialog::SetFilterText(const QString& Filter) {
    const QStringList filters = NameFiltersFrom(Filter);
    setNameFilters(filters);
    // The first filter becomes the active one. An empty list leaves Qt's default.
    if (!filters.isEmpty())
        selectNameFilter(filters.first());
}

QString TOpenPreviewDialog::FileName() const {
    const QStringList files = selectedFiles();
    // A rejected dialog gives an empty name even when a file was selected.
    return result() == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
}

QString TOpenPreviewDialog::PreviewFileName() const {
    return preview_ != nullptr ? preview_->FileName() : QString();
}

void TOpenPreviewDialog::ShowPreview(const QString& Path) {
    if (preview_ != nullptr)
        preview_->Show(Path);
}

void TOpenPreviewDialog::ReleasePreview() {
    if (preview_ != nullptr)
        preview_->Release();
}
