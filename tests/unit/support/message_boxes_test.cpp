/*
 * Tests the message box helpers in two modes. While a TUnattendedLog exists, boxes are not shown:
 * AutoAnswer picks the answer from the button flags, and an entry with a time stamp, the caption,
 * the lines and the answer goes to the log, which the tests read back. Otherwise AnswerShownBox
 * queues a timer that finds the open modal box, records its title, text, icon and default button,
 * and answers it with a key. The stamp format and log file name changed on MsgLog() are set back
 * before their test ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "support/message_boxes.h"
#include "unattended_log.h"

namespace {

TEST(AutoAnswer, DefaultButtonOfEachKind) {
    struct TCase {
        // Combines the button set, the default button number and an icon.
        unsigned Flags;
        int Answer;
        const char* Line; // nullptr: no line added
    };
    // The default button number picks the answer. A number beyond the buttons present falls back
    // to the first, as with Yes/No/Cancel at default 4 and Retry/Cancel at default 3. Boxes with
    // only an OK button, or with unknown buttons, add no answer line.
    const TCase cases[] = {
        {MB_OK, IDOK, nullptr},
        {MB_OK | MB_DEFBUTTON3, IDOK, nullptr},
        {0x7, IDOK, nullptr}, // unknown buttons
        {MB_OKCANCEL, IDOK, "-> \"Auto-Ok\" (1)"},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "-> \"Auto-Cancel\" (2)"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE, "-> \"Auto-Ignore\" (5)"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, "-> \"Auto-Retry\" (4)"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "-> \"Auto-Cancel\" (2)"},
        {MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES, "-> \"Auto-Yes\" (6)"}, // beyond the last
        {MB_YESNO | MB_ICONQUESTION, IDYES, "-> \"Auto-Yes\" (6)"},
        {MB_YESNO | MB_DEFBUTTON2, IDNO, "-> \"Auto-No\" (7)"},
        {MB_RETRYCANCEL | MB_ICONWARNING, IDRETRY, "-> \"Auto-Retry\" (4)"},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY, "-> \"Auto-Retry\" (4)"},
    };
    for (const TCase& testCase : cases) {
        // Each case starts from a one-line list, so an added answer becomes the second line.
        QStringList lines{QStringLiteral("question")};
        EXPECT_EQ(AutoAnswer(testCase.Flags, lines), testCase.Answer) << std::hex << testCase.Flags;
        if (testCase.Line) {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[1], QString::fromUtf8(testCase.Line));
        } else {
            EXPECT_EQ(lines.size(), 1);
        }
    }
}

TEST(UnattendedBoxes, AnsweredAndLoggedWithStamp) {
    TUnattendedLog log;
    // Unattended, AskYesNo called without its later arguments answers No and returns false.
    EXPECT_FALSE(AskYesNo({QStringLiteral("Replace the file?"), QStringLiteral("second line")},
                          QStringLiteral("&Save")));
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 4) << log.Text().toStdString();
    // "yyyy-mm-dd (ddd) hh:nn:ss", then the caption without its "&".
    const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\(\\S+\\) \\d{2}:\\d{2}:\\d{2} Save$"));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    // Removing "Save" from the first line leaves the stamp plus one space; every following line is
    // padded by that many spaces so it lines up under the caption.
    const int indent = static_cast<int>(lines[0].size() - QStringLiteral("Save").size());
    EXPECT_EQ(lines[1], QString(indent, u' ') + QStringLiteral("Replace the file?"));
    EXPECT_EQ(lines[2], QString(indent, u' ') + QStringLiteral("second line"));
    EXPECT_EQ(lines[3], QString(indent, u' ') + QStringLiteral("-> \"Auto-No\" (7)"));

    // With its fourth argument true, the unattended answer is Yes.
    EXPECT_TRUE(AskYesNo({QStringLiteral("Go?")}, QString(), false, true));
    EXPECT_EQ(ShowError({QStringLiteral("Broken")}), IDOK);
    const QStringList more = log.Lines();
    // The first entry gave 4 lines. The captionless Yes/No entry gives 2, with its first line on
    // the stamp line, and the error box gives 1, since an OK-only box adds no answer: 4 + 2 + 1 =
    // 7.
    ASSERT_EQ(more.size(), 7);
    // Without a caption the entry starts with its first line.
    EXPECT_TRUE(more[4].endsWith(QStringLiteral(" Go?")));
    EXPECT_TRUE(more[5].endsWith(QStringLiteral("-> \"Auto-Yes\" (6)")));
    EXPECT_TRUE(more[6].endsWith(QStringLiteral(" Broken")));
}

TEST(UnattendedBoxes, StampFormatErrorAndUnwritableLog) {
    TUnattendedLog log;
    // An unclosed quote in the stamp format puts a bracketed format error, with the format text,
    // where the stamp would be. The format is set back before any check, so a failed assert cannot
    // leave it for later tests.
    MsgLog().SetStampFormat(QStringLiteral("yyyy 'unclosed"));
    ShowInformation({QStringLiteral("note")});
    MsgLog().SetStampFormat(QStringLiteral("yyyy-mm-dd (ddd) hh:nn:ss"));
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].contains(QStringLiteral(" [format error: yyyy 'unclosed] note")))
        << log.Text().toStdString();

    // A log that cannot be opened is skipped; the box is still answered.
    const QString saved = MsgLog().LogFileName();
    MsgLog().SetLogFileName(QStringLiteral("/nonexistent-folder/pelo.log"));
    // The unopenable log is passed over and the box still gets its default, Cancel from the second
    // button.
    EXPECT_EQ(ShowMessageLines({QStringLiteral("x")}, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    MsgLog().SetLogFileName(QString());
    // With an empty log file name WriteEntry returns false.
    EXPECT_FALSE(MsgLog().WriteEntry({QStringLiteral("x")}, QString()));
    MsgLog().SetLogFileName(saved);
}

TEST(UnattendedBoxes, NothingLoggedWhenAttendedOrForced) {
    TUnattendedLog log;
    MsgLog().SetUnattended(false);
    // In attended mode WriteEntry writes nothing and returns false, even with a caption.
    EXPECT_FALSE(MsgLog().WriteEntry({QStringLiteral("x")}, QStringLiteral("c")));
    EXPECT_TRUE(log.Lines().isEmpty());
}

// Shown boxes: answered by keys sent to the box once it is up.
struct TShownBox {
    // Filled by the timer in AnswerShownBox from the box it found.
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString DefaultText;
};

int AnswerShownBox(const std::function<int()>& Show, int Key, TShownBox& Seen) {
    // Show blocks in the box's modal loop, so this zero-delay timer fires only once that loop runs
    // and the box is the active modal widget. Seen is captured by reference and stays valid
    // because Show has not yet returned.
    QTimer::singleShot(0, [&Seen, Key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // When no message box is modal the timer does nothing and Seen keeps its earlier values.
        if (!box)
            return;
        Seen.Title = box->windowTitle();
        Seen.Text = box->text();
        Seen.Icon = box->icon();
        if (box->defaultButton())
            Seen.DefaultText = box->defaultButton()->text();
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        // A box that ignores the key is closed with its default button so that the test ends.
        QTimer::singleShot(50, [box = QPointer<QMessageBox>(box)] {
            if (box && box == QApplication::activeModalWidget())
                box->defaultButton()->click();
        });
    });
    return Show();
}

TEST(ShownBoxes, CaptionsTextIconsAndKeys) {
    TShownBox seen;
    EXPECT_EQ(AnswerShownBox(
                  [] {
                      return ShowError({QStringLiteral("a"), QStringLiteral("b")});
                  },
                  Qt::Key_Escape, seen),
              IDOK);
    // Without a caption the title is the application name set in main, and the lines are joined
    // with "\n".
    EXPECT_EQ(seen.Title, QStringLiteral("Pelo"));
    EXPECT_EQ(seen.Text, QStringLiteral("a\nb"));
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);

    EXPECT_EQ(
        AnswerShownBox([] { return ShowError({QStringLiteral("x")}, QStringLiteral("&Save")); },
                       Qt::Key_Escape, seen),
        IDOK);
    // The caption loses its "&" in the title.
    EXPECT_EQ(seen.Title, QStringLiteral("Save"));

    // Esc answers No in a Yes/No box and Cancel where there is one; Enter the default button.
    EXPECT_EQ(
        AnswerShownBox(
            [] { return AskYesNo({QStringLiteral("q")}, QString(), false, true) ? IDYES : IDNO; },
            Qt::Key_Escape, seen),
        IDNO);
    EXPECT_EQ(seen.Icon, QMessageBox::Question);
    // Esc picks Cancel when the box has one.
    EXPECT_EQ(AnswerShownBox([] { return ShowMessageLines({QStringLiteral("q")}, MB_YESNOCANCEL); },
                             Qt::Key_Escape, seen),
              IDCANCEL);
    // Return presses the default, here the second button, No.
    EXPECT_EQ(AnswerShownBox(
                  [] { return ShowMessageLines({QStringLiteral("q")}, MB_YESNO | MB_DEFBUTTON2); },
                  Qt::Key_Return, seen),
              IDNO);
    // The first button, Retry, is the default here, and the warning flag selects the warning icon.
    EXPECT_EQ(
        AnswerShownBox(
            [] { return ShowMessageLines({QStringLiteral("q")}, MB_RETRYCANCEL | MB_ICONWARNING); },
            Qt::Key_Return, seen),
        IDRETRY);
    EXPECT_EQ(seen.Icon, QMessageBox::Warning);
    // Abort/Retry/Ignore ignores Esc: the box stays until a button is pressed (here the default).
    EXPECT_EQ(
        AnswerShownBox([] { return ShowMessageLines({QStringLiteral("q")}, MB_ABORTRETRYIGNORE); },
                       Qt::Key_Escape, seen),
        IDABORT);

    // Force shows the box also when unattended.
    TUnattendedLog log;
    // The third argument true shows the box even with the unattended log, and nothing is logged.
    EXPECT_EQ(
        AnswerShownBox([] { return ShowMessageLines({QStringLiteral("q")}, MB_OKCANCEL, true); },
                       Qt::Key_Escape, seen),
        IDCANCEL);
    EXPECT_TRUE(log.Lines().isEmpty());
}

} // namespace
