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
        unsigned Flags;
        int Answer;
        const char* Line; // nullptr: no line added
    };
    const TCase Cases[] = {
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
    for (const TCase& Case : Cases) {
        QStringList Lines{QStringLiteral("question")};
        EXPECT_EQ(AutoAnswer(Case.Flags, Lines), Case.Answer) << std::hex << Case.Flags;
        if (Case.Line) {
            ASSERT_EQ(Lines.size(), 2);
            EXPECT_EQ(Lines[1], QString::fromUtf8(Case.Line));
        } else {
            EXPECT_EQ(Lines.size(), 1);
        }
    }
}

TEST(UnattendedBoxes, AnsweredAndLoggedWithStamp) {
    TUnattendedLog Log;
    EXPECT_FALSE(AskYesNo({QStringLiteral("Replace the file?"), QStringLiteral("second line")},
                          QStringLiteral("&Save")));
    const QStringList Lines = Log.Lines();
    ASSERT_EQ(Lines.size(), 4) << Log.Text().toStdString();
    // "yyyy-mm-dd (ddd) hh:nn:ss", then the caption without its "&".
    const QRegularExpression Stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\(\\S+\\) \\d{2}:\\d{2}:\\d{2} Save$"));
    EXPECT_TRUE(Stamp.match(Lines[0]).hasMatch()) << Lines[0].toStdString();
    const int Indent = static_cast<int>(Lines[0].size() - QStringLiteral("Save").size());
    EXPECT_EQ(Lines[1], QString(Indent, u' ') + QStringLiteral("Replace the file?"));
    EXPECT_EQ(Lines[2], QString(Indent, u' ') + QStringLiteral("second line"));
    EXPECT_EQ(Lines[3], QString(Indent, u' ') + QStringLiteral("-> \"Auto-No\" (7)"));

    EXPECT_TRUE(AskYesNo({QStringLiteral("Go?")}, QString(), false, true));
    EXPECT_EQ(ShowError({QStringLiteral("Broken")}), IDOK);
    const QStringList More = Log.Lines();
    ASSERT_EQ(More.size(), 7);
    // Without a caption the entry starts with its first line.
    EXPECT_TRUE(More[4].endsWith(QStringLiteral(" Go?")));
    EXPECT_TRUE(More[5].endsWith(QStringLiteral("-> \"Auto-Yes\" (6)")));
    EXPECT_TRUE(More[6].endsWith(QStringLiteral(" Broken")));
}

TEST(UnattendedBoxes, StampFormatErrorAndUnwritableLog) {
    TUnattendedLog Log;
    MsgLog().SetStampFormat(QStringLiteral("yyyy 'unclosed"));
    ShowInformation({QStringLiteral("note")});
    MsgLog().SetStampFormat(QStringLiteral("yyyy-mm-dd (ddd) hh:nn:ss"));
    ASSERT_EQ(Log.Lines().size(), 1);
    EXPECT_TRUE(Log.Lines()[0].contains(QStringLiteral(" [format error: yyyy 'unclosed] note")))
        << Log.Text().toStdString();

    // A log that cannot be opened is skipped; the box is still answered.
    const QString Saved = MsgLog().LogFileName();
    MsgLog().SetLogFileName(QStringLiteral("/nonexistent-folder/pelo.log"));
    EXPECT_EQ(ShowMessageLines({QStringLiteral("x")}, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    MsgLog().SetLogFileName(QString());
    EXPECT_FALSE(MsgLog().WriteEntry({QStringLiteral("x")}, QString()));
    MsgLog().SetLogFileName(Saved);
}

TEST(UnattendedBoxes, NothingLoggedWhenAttendedOrForced) {
    TUnattendedLog Log;
    MsgLog().SetUnattended(false);
    EXPECT_FALSE(MsgLog().WriteEntry({QStringLiteral("x")}, QStringLiteral("c")));
    EXPECT_TRUE(Log.Lines().isEmpty());
}

// Shown boxes: answered by keys sent to the box once it is up.
struct TShownBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString DefaultText;
};

int AnswerShownBox(const std::function<int()>& Show, int Key, TShownBox& Seen) {
    QTimer::singleShot(0, [&Seen, Key] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box)
            return;
        Seen.Title = Box->windowTitle();
        Seen.Text = Box->text();
        Seen.Icon = Box->icon();
        if (Box->defaultButton())
            Seen.DefaultText = Box->defaultButton()->text();
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(Box, &Press);
        // A box that ignores the key is closed with its default button so that the test ends.
        QTimer::singleShot(50, [Box = QPointer<QMessageBox>(Box)] {
            if (Box && Box == QApplication::activeModalWidget())
                Box->defaultButton()->click();
        });
    });
    return Show();
}

TEST(ShownBoxes, CaptionsTextIconsAndKeys) {
    TShownBox Seen;
    EXPECT_EQ(AnswerShownBox(
                  [] {
                      return ShowError({QStringLiteral("a"), QStringLiteral("b")});
                  },
                  Qt::Key_Escape, Seen),
              IDOK);
    EXPECT_EQ(Seen.Title, QStringLiteral("Pelo"));
    EXPECT_EQ(Seen.Text, QStringLiteral("a\nb"));
    EXPECT_EQ(Seen.Icon, QMessageBox::Critical);

    EXPECT_EQ(
        AnswerShownBox([] { return ShowError({QStringLiteral("x")}, QStringLiteral("&Save")); },
                       Qt::Key_Escape, Seen),
        IDOK);
    EXPECT_EQ(Seen.Title, QStringLiteral("Save"));

    // Esc answers No in a Yes/No box and Cancel where there is one; Enter the default button.
    EXPECT_EQ(
        AnswerShownBox(
            [] { return AskYesNo({QStringLiteral("q")}, QString(), false, true) ? IDYES : IDNO; },
            Qt::Key_Escape, Seen),
        IDNO);
    EXPECT_EQ(Seen.Icon, QMessageBox::Question);
    EXPECT_EQ(AnswerShownBox([] { return ShowMessageLines({QStringLiteral("q")}, MB_YESNOCANCEL); },
                             Qt::Key_Escape, Seen),
              IDCANCEL);
    EXPECT_EQ(AnswerShownBox(
                  [] { return ShowMessageLines({QStringLiteral("q")}, MB_YESNO | MB_DEFBUTTON2); },
                  Qt::Key_Return, Seen),
              IDNO);
    EXPECT_EQ(
        AnswerShownBox(
            [] { return ShowMessageLines({QStringLiteral("q")}, MB_RETRYCANCEL | MB_ICONWARNING); },
            Qt::Key_Return, Seen),
        IDRETRY);
    EXPECT_EQ(Seen.Icon, QMessageBox::Warning);
    // Abort/Retry/Ignore ignores Esc: the box stays until a button is pressed (here the default).
    EXPECT_EQ(
        AnswerShownBox([] { return ShowMessageLines({QStringLiteral("q")}, MB_ABORTRETRYIGNORE); },
                       Qt::Key_Escape, Seen),
        IDABORT);

    // Force shows the box also when unattended.
    TUnattendedLog Log;
    EXPECT_EQ(
        AnswerShownBox([] { return ShowMessageLines({QStringLiteral("q")}, MB_OKCANCEL, true); },
                       Qt::Key_Escape, Seen),
        IDCANCEL);
    EXPECT_TRUE(Log.Lines().isEmpty());
}

} // namespace
