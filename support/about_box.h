// The about box: the program's icon, title, version, copyright and description from its version
// information, and the maker's contact group with mail and web links.
#pragma once

#include <functional>

#include <QDialog>

#include "support/recolour_bitmap.h"
#include "support/version_info.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TKX_ImageLabel;
class TKX_LinkLabel;

class TKX_FormAbout : public QDialog {
    Q_OBJECT

public:
    explicit TKX_FormAbout(QWidget* Parent = nullptr);
    ~TKX_FormAbout() override;

    // B_Info is shown only when this is set before the box is shown.
    std::function<void()> OnInfoClick;
    // Run on a double click on the program icon.
    std::function<void()> OnIconDblClick;

    // The window's parts, named as in its design. The main window hooks Img_AP_Icon's clicked().
    QFrame* PanelOuter = nullptr;
    QGroupBox* GB_Application = nullptr;
    TKX_ImageLabel* Img_AP_Icon = nullptr;
    QLabel* Label_Ap_Version = nullptr;
    QLabel* Label_Ap_Copyright = nullptr;
    QPlainTextEdit* Memo_AP_Info = nullptr;
    QGroupBox* GB_Maker = nullptr;
    QLabel* Img_Logo = nullptr;
    QPlainTextEdit* Memo_Address = nullptr;
    QLabel* Label_Telephone = nullptr;
    QLabel* Label_Fax = nullptr;
    TKX_LinkLabel* lklContactEMail = nullptr;
    TKX_LinkLabel* lklContactWWW = nullptr;
    QFrame* PanelButtons = nullptr;
    QPushButton* B_Ok = nullptr;
    QPushButton* B_Info = nullptr;

    // The mail link's target: a new message to the link's address with the application title as
    // subject, opened by the desktop's mail program.
    static QString MailUrl(const QString& Address, const QString& Subject);

    // Sizes the window and places its parts for the texts they hold (run at creation; again
    // after a text is changed).
    void LayoutParts();

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void lklContactEMailClick();
    void lklContactWWWClick();
    void Img_AP_IconDblClick();
};
