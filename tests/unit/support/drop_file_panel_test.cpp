/*
 * These tests cover TKx_PanelDropFile, a panel that accepts drops of local files only while
 * accepting is on and a handler is set. Helpers build QMimeData and send synthetic drag-enter and
 * drop events straight to the panel with QApplication::sendEvent, then report whether the panel
 * accepted them. An accepted drop reaches OnDropFiles as a TWMDropFiles message carrying the file
 * paths and the drop point. DroppedLocalFiles is tested on its own against raw text/uri-list
 * bytes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/exceptions.h"
#include "support/drop_file_panel.h"

namespace {

// The mime data is owned here, because the events only borrow a pointer to it.
std::unique_ptr<QMimeData> Urls(const QList<QUrl>& List) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(List);
    return data;
}

std::unique_ptr<QMimeData> PlainText(const QString& Text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(Text);
    return data;
}

bool DragEnterAccepted(TKx_PanelDropFile& Panel, const QMimeData* Data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    // The event is marked refused before sending, so an accepted result can only come from the
    // panel.
    enter.setAccepted(false);
    QApplication::sendEvent(&Panel, &enter);
    return enter.isAccepted();
}

bool Drop(TKx_PanelDropFile& Panel, const QMimeData* Data) {
    // The drop point (7,9) is what later arrives as Drop.Point in the message.
    QDropEvent event(QPointF(7, 9), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(&Panel, &event);
    return event.isAccepted();
}

class DropFilePanel : public testing::Test {
protected:
    void SetUp() override {
        Panel.resize(100, 100);
        // The handler records a copy of each message and then sets Result to 0.
        Panel.OnDropFiles = [this](TWMDropFiles& Msg) {
            Received.push_back(Msg);
            Msg.Result = 0;
        };
    }
    TKx_PanelDropFile Panel;
    std::vector<TWMDropFiles> Received;
};

// Without a handler, SetAccept(true) throws EInvalidOperation and changes neither Accept nor
// acceptDrops. Setting the value it already has does nothing and throws nothing.
TEST(DropFilePanelAccept, NeedsAHandler) {
    TKx_PanelDropFile panel;
    EXPECT_FALSE(panel.Accept());
    EXPECT_FALSE(panel.acceptDrops());
    try {
        panel.SetAccept(true);
        FAIL() << "accepted without a handler";
    } catch (const EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), "Método Drop não definido");
    }
    EXPECT_FALSE(panel.Accept());
    EXPECT_FALSE(panel.acceptDrops());
    panel.SetAccept(false); // same value: nothing, no error
    EXPECT_FALSE(panel.Accept());
}

TEST_F(DropFilePanel, DeliversLocalFilesInOrder) {
    Panel.SetAccept(true);
    // Setting true twice is harmless.
    Panel.SetAccept(true);
    EXPECT_TRUE(Panel.acceptDrops());
    const auto data = Urls({QUrl::fromLocalFile(QStringLiteral("/tmp/b picture.gif")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/a.GIF"))});
    EXPECT_TRUE(DragEnterAccepted(Panel, data.get()));
    EXPECT_TRUE(Drop(Panel, data.get()));
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0].Msg, WM_DROPFILES);
    // The files arrive in drag order, not sorted, with blanks and letter case kept as they were.
    EXPECT_EQ(Received[0].Drop.Files,
              QStringList({QStringLiteral("/tmp/b picture.gif"), QStringLiteral("/tmp/a.GIF")}));
    EXPECT_EQ(Received[0].Drop.Point, QPoint(7, 9));
}

TEST_F(DropFilePanel, RefusesOtherKinds) {
    Panel.SetAccept(true);
    const auto web = Urls({QUrl(QStringLiteral("https://www.varnholt.example/a.gif"))});
    const auto mixed = Urls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.gif")),
                             QUrl(QStringLiteral("https://www.varnholt.example/b.gif"))});
    const auto text = PlainText(QStringLiteral("/tmp/a.gif"));
    const auto empty = std::make_unique<QMimeData>();
    // Refused: a web URL, a list where one non-local URL spoils the whole drop, a path given as
    // plain text, and empty data. Both drag-enter and drop refuse them, and the handler is never
    // called.
    for (const QMimeData* data : {web.get(), mixed.get(), text.get(), empty.get()}) {
        EXPECT_FALSE(DragEnterAccepted(Panel, data)) << data->formats().join(u',').toStdString();
        EXPECT_FALSE(Drop(Panel, data));
    }
    EXPECT_TRUE(Received.empty());
}

// Setting the raw text/uri-list bytes tests how the list format itself is read, including comment
// lines and line endings.
std::unique_ptr<QMimeData> UriList(const QByteArray& List) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), List);
    return data;
}

// A text/uri-list as file managers and browsers write it: comment lines are no URLs, and only
// files of this host are local.
TEST(DroppedLocalFiles, ReadsUriListsAsTheirFormatSays) {
    // A "#" line is skipped, %20 is decoded, and "localhost" in any case counts as this host. Any
    // other host refuses the whole list. A bare LF, or no final line break, still ends a line.
    const struct {
        const char* List;
        QStringList Files; // empty: the drop is refused
    } cases[] = {
        {"# dragged from a file manager\r\nfile:///tmp/a.gif\r\n", {"/tmp/a.gif"}},
        {"file:///tmp/a.gif\r\n#file:///tmp/b.gif\r\nfile:///tmp/c%20d.gif",
         {"/tmp/a.gif", "/tmp/c d.gif"}},
        {"file://localhost/tmp/a.gif\n", {"/tmp/a.gif"}},
        {"file://LOCALHOST/tmp/a.gif\n", {"/tmp/a.gif"}},
        {"file:///tmp/a.gif\r\n", {"/tmp/a.gif"}},
        {"file://otherhost/tmp/a.gif\r\n", {}},
        {"file:///tmp/a.gif\r\nfile://otherhost/tmp/b.gif\r\n", {}},
        {"# only a comment\r\n", {}},
        {"https://www.varnholt.example/a.gif\r\n", {}},
    };
    for (const auto& c : cases) {
        const auto data = UriList(QByteArray(c.List));
        EXPECT_EQ(DroppedLocalFiles(data.get()), c.Files) << c.List;
    }
}

// While not accepting, and again after switching accepting on and back off, drag-enter and drop
// are both refused and acceptDrops is false.
TEST_F(DropFilePanel, NothingWhileNotAccepting) {
    const auto data = Urls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.gif"))});
    EXPECT_FALSE(DragEnterAccepted(Panel, data.get()));
    EXPECT_FALSE(Drop(Panel, data.get()));
    Panel.SetAccept(true);
    Panel.SetAccept(false);
    EXPECT_FALSE(Panel.acceptDrops());
    EXPECT_FALSE(DragEnterAccepted(Panel, data.get()));
    EXPECT_FALSE(Drop(Panel, data.get()));
    EXPECT_TRUE(Received.empty());
}

} // namespace
