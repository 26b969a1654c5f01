/*
 * Builds the about dialog by hand. The constructor creates every part under fixed parents.
 * FormCreate then fills the texts from the program's version strings and the maker constants.
 * LayoutParts sets absolute geometry measured from those texts and fixes the window size. Fonts
 * are set on each part so the bold group titles do not reach the plain texts. FormShow runs from
 * showEvent and places the buttons then, so an OnInfoClick set after construction still decides
 * whether B_Info appears.
 */
#include "support/about_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QUrlQuery>

#include "support/image_label.h"
#include "support/link_label.h"
#include "support/maker.h"
#include "support/message_catalogue.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"
#include "support/wait_cursor.h"

namespace {

// Fixed client width in pixels; every horizontal position in LayoutParts is derived from it, while
// the height is recomputed from the texts.
constexpr int ClientWidth = 425;
constexpr int ClientHeight = 264;
constexpr int OuterBorder = 6;
constexpr int PanelBorder = 4; // inside each group box, around its columns
// Icon and logo edges in logical pixels; the pixmaps are rendered at these sizes times the device
// pixel ratio.
constexpr int IconSize = 32;
constexpr int LogoSize = 56;
// Base height of the maker group; LayoutParts adds only what a long address needs beyond the
// logo's height.
constexpr int MakerHeight = 83;
constexpr int ButtonRowHeight = 34;
// Starting width of the contact column before it widens to fit the non-empty telephone, fax, mail
// and web lines.
constexpr int MinContactWidth = 120;

// Prefers the bundled SVG resource; when it is not in the resource tree, the application's window
// icon is used.
QIcon ProgramIcon() {
    const QString resource = QStringLiteral(":/icons/pelo.svg");
    if (QFile::exists(resource))
        return QIcon(resource);
    return QApplication::windowIcon();
}

// The maker's logo: its initial on a rounded square.
QPixmap MakerLogo(const QFont& Font, qreal Ratio) {
    // Allocated in device pixels and tagged with Ratio so it paints at LogoSize logical pixels;
    // Ratio 2 gives a 112 by 112 pixmap.
    QPixmap logo(QSize(LogoSize, LogoSize) * Ratio);
    logo.setDevicePixelRatio(Ratio);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2a, 0x5d, 0x8f));
    painter.setPen(Qt::NoPen);
    // Inset by 2 on each side so the antialiased edges stay inside the pixmap; the transparent
    // fill shows through at the rounded corners.
    painter.drawRoundedRect(QRectF(2, 2, LogoSize - 4, LogoSize - 4), 10, 10);
    QFont big = Font;
    big.setBold(true);
    big.setPixelSize(34);
    painter.setFont(big);
    painter.setPen(Qt::white);
    // Only the first byte of MakerName is drawn, taken as a Latin-1 character.
    painter.drawText(QRectF(0, 0, LogoSize, LogoSize), Qt::AlignCenter,
                     QString(QLatin1Char(MakerName[0])));
    return logo;
}

// A memo dressed as a label: read-only, frameless, without scroll bars, wrapping at its width, and
// with the button colour as its base so it blends into the group box. LayoutParts makes it tall
// enough for its wrapped text.
QPlainTextEdit* NewMemo(QWidget* Parent) {
    auto* memo = new QPlainTextEdit(Parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->document()->setDocumentMargin(1);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo->setPalette(palette);
    memo->viewport()->setCursor(Qt::ArrowCursor);
    return memo;
}

// The window's own font with every property set, so that parts inside the bold group boxes do
// not inherit the groups' font.
QFont PlainFont(const QFont& Base) {
    QFont font = Base;
    font.setBold(false);
    font.setItalic(false);
    // A pixel-sized font reports a point size of -1, so whichever unit the base uses is the one
    // copied.
    if (Base.pixelSize() > 0)
        font.setPixelSize(Base.pixelSize());
    else
        font.setPointSizeF(Base.pointSizeF());
    // families() can be empty when only one family was set, so family() supplies the list then.
    font.setFamilies(Base.families().isEmpty() ? QStringList{Base.family()} : Base.families());
    return font;
}

// Bold 15-pixel title font; each group's children get PlainFont explicitly so only the title is
// bold.
QFont GroupFont(const QFont& Base) {
    QFont font = Base;
    font.setBold(true);
    font.setPixelSize(15);
    return font;
}

// Height of Text wrapped in a memo Width pixels wide.
int WrappedHeight(const QPlainTextEdit* Memo, int Width, const QString& Text) {
    // The document margin lies on both sides, so it is taken off the width before wrapping and
    // added back to the height.
    const int margin = static_cast<int>(2 * Memo->document()->documentMargin());
    const QFontMetrics metrics(Memo->font());
    // Measured in a very tall rectangle so only the width limits wrapping; the width is kept at
    // least 1 so a narrow memo still yields a height.
    return metrics
               .boundingRect(QRect(0, 0, std::max(Width - margin, 1), 1000000), Qt::TextWordWrap,
                             Text)
               .height() +
           margin;
}

} // namespace

// Flags give a fixed-size dialog with a title, a system menu and a close button only.
TKX_FormAbout::TKX_FormAbout(QWidget* Parent) : QDialog(Parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // No layouts are installed: LayoutParts places everything absolutely, and PanelOuter covers
    // the client area and parents both groups and the button row.
    PanelOuter = new QFrame(this);
    PanelOuter->setFrameShape(QFrame::Panel);
    PanelOuter->setFrameShadow(QFrame::Sunken);

    GB_Application = new QGroupBox(PanelOuter);
    GB_Application->setFont(GroupFont(font()));
    Img_AP_Icon = new TKX_ImageLabel(GB_Application);
    Label_Ap_Version = new QLabel(GB_Application);
    Label_Ap_Copyright = new QLabel(GB_Application);
    Label_Ap_Copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Memo_AP_Info = NewMemo(GB_Application);
    // The description memo takes no focus, so Tab skips it; the address memo keeps focus and needs
    // the event filter for Esc.
    Memo_AP_Info->setFocusPolicy(Qt::NoFocus);
    for (QWidget* part :
         {static_cast<QWidget*>(Label_Ap_Version), static_cast<QWidget*>(Label_Ap_Copyright),
          static_cast<QWidget*>(Memo_AP_Info)})
        part->setFont(PlainFont(font()));

    GB_Maker = new QGroupBox(PanelOuter);
    GB_Maker->setFont(GroupFont(font()));
    Img_Logo = new QLabel(GB_Maker);
    Memo_Address = NewMemo(GB_Maker);
    // The memo would otherwise consume Esc; filtering it here lets Esc close the dialog.
    Memo_Address->installEventFilter(this);
    Label_Telephone = new QLabel(GB_Maker);
    Label_Fax = new QLabel(GB_Maker);
    lklContactEMail = new TKX_LinkLabel(GB_Maker);
    lklContactWWW = new TKX_LinkLabel(GB_Maker);
    for (TKX_LinkLabel* link : {lklContactEMail, lklContactWWW}) {
        // The enabled colour is the window text, so links read as plain text until hovered, when
        // they turn blue.
        link->SetColorEnabled(palette().color(QPalette::WindowText));
        link->SetColorDisabled(Qt::gray);
        link->SetColorHot(Qt::blue);
        link->SetShowAccelChar(false);
    }
    for (QWidget* part :
         {static_cast<QWidget*>(Memo_Address), static_cast<QWidget*>(Label_Telephone),
          static_cast<QWidget*>(Label_Fax), static_cast<QWidget*>(lklContactEMail),
          static_cast<QWidget*>(lklContactWWW)})
        part->setFont(PlainFont(font()));

    PanelButtons = new QFrame(PanelOuter);
    B_Ok = new QPushButton(QStringLiteral("&Ok"), PanelButtons);
    B_Ok->setDefault(true);
    B_Info = new QPushButton(QStringLiteral("&Info"), PanelButtons);
    // Hidden until FormShow finds OnInfoClick set.
    B_Info->hide();

    connect(B_Ok, &QPushButton::clicked, this, &QDialog::accept);
    // OnInfoClick is read at click time, so a handler set after construction still runs; an empty
    // one does nothing.
    connect(B_Info, &QPushButton::clicked, this, [this] {
        if (OnInfoClick)
            OnInfoClick();
    });
    connect(lklContactEMail, &TKX_LinkLabel::clicked, this, &TKX_FormAbout::lklContactEMailClick);
    connect(lklContactWWW, &TKX_LinkLabel::clicked, this, &TKX_FormAbout::lklContactWWWClick);
    connect(Img_AP_Icon, &TKX_ImageLabel::doubleClicked, this, &TKX_FormAbout::Img_AP_IconDblClick);

    // FormCreate needs every part to exist, so it runs last.
    FormCreate();
}

TKX_FormAbout::~TKX_FormAbout() = default;

// The subject is percent-encoded before it becomes the subject query item, and the whole URL is
// returned in fully encoded form.
QString TKX_FormAbout::MailUrl(const QString& Address, const QString& Subject) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(Address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QString::fromLatin1(QUrl::toPercentEncoding(Subject)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// The wait cursor lasts for the whole of FormCreate, including reading the version strings from
// the program file.
void TKX_FormAbout::FormCreate() {
    TWaitCursor wait;
    const int language = CatalogueLanguage();
    // Portuguese and Spanish get their own word; every other catalogue language gets English.
    setWindowTitle(language == clPortuguese || language == clSpanish ? QStringLiteral("Sobre")
                                                                     : QStringLiteral("About"));
    const QIcon icon = ProgramIcon();
    setWindowIcon(icon);
    // The label is fixed at IconSize so the icon column width assumed by LayoutParts holds.
    Img_AP_Icon->setPixmap(icon.pixmap(QSize(IconSize, IconSize), devicePixelRatio()));
    Img_AP_Icon->setFixedSize(IconSize, IconSize);
    GB_Application->setTitle(u' ' + ApplicationTitle() + u' ');

    QList<TVersionItem> items{{QStringLiteral("Comments"), QString()},
                              {QStringLiteral("CompanyName"), QString()},
                              {QStringLiteral("LegalCopyright"), QString()},
                              {QStringLiteral("CopyrightYear"), QString()}};
    const QString program = QCoreApplication::applicationFilePath();
    if (ReadVersionStrings(program, items)) {
        Label_Ap_Version->setText(CatalogueText(ctVersion) + u' ' + ProgramFileVersion());
        QString copyright = items[2].Value;
        if (copyright.isEmpty())
            copyright = QStringLiteral("© ") + QString::fromUtf8(MakerName);
        if (!items[3].Value.isEmpty())
            copyright += u' ' + items[3].Value;
        Label_Ap_Copyright->setText(copyright);
        // Any carriage return left after SemicolonsToLines becomes a newline, so the plain-text
        // memo breaks lines there.
        Memo_AP_Info->setPlainText(SemicolonsToLines(items[0].Value).replace(u'\r', u'\n'));
    }

    GB_Maker->setTitle(QString::fromUtf8(MakerCompanyName));
    Img_Logo->setPixmap(MakerLogo(font(), devicePixelRatio()));
    Img_Logo->setFixedSize(LogoSize, LogoSize);
    Memo_Address->setPlainText(QString::fromUtf8(MakerAddress));
    Label_Telephone->setText(QString::fromUtf8(MakerTelephone));
    Label_Fax->setText(QString::fromUtf8(MakerFax));
    lklContactWWW->setText(QString::fromUtf8(MakerWebAddress));
    lklContactEMail->setText(QString::fromUtf8(MakerEMail));

    // Layout comes after the texts, since the heights and the contact column width are measured
    // from them.
    LayoutParts();
    // Centred on the screen, not over the window that opens it.
    const QRect workArea = GetWorkArea();
    // When GetWorkArea gives an invalid rectangle, the window keeps its default position.
    if (workArea.isValid())
        move(workArea.center() - QPoint(width() / 2, height() / 2));
}

// Sizes are worked out before anything is placed. The application group height comes from the
// wrapped description and the maker group height from the wrapped address. The window height is
// their sum plus the borders and the button row.
void TKX_FormAbout::LayoutParts() {
    const QFontMetrics textMetrics(Memo_Address->font());
    // The inset counts the outer border and the sunken frame. With a frame width of 1, inset is 7
    // and innerWidth is 425 - 14 = 411.
    const int inset = OuterBorder + PanelOuter->frameWidth();
    const int innerWidth = ClientWidth - 2 * inset;

    // Application group: icon column, then the version line over the description.
    const QMargins appMargins = GB_Application->contentsMargins();
    // The icon column is the icon plus a PanelBorder on each side. The text column starts after it
    // and ends a PanelBorder short of the group's right margin.
    const int iconColumn = IconSize + 2 * PanelBorder;
    const int rightLeft = appMargins.left() + iconColumn;
    const int rightWidth = innerWidth - rightLeft - appMargins.right() - PanelBorder;
    const int versionLine = QFontMetrics(Label_Ap_Version->font()).height() + 2;
    // Adds 6 pixels of slack over the measured wrap height.
    const int infoHeight = WrappedHeight(Memo_AP_Info, rightWidth, Memo_AP_Info->toPlainText()) + 6;
    // The text column is at least as tall as the icon plus a border, so a short description still
    // leaves room for the icon.
    const int rightHeight = std::max(infoHeight + versionLine, IconSize + PanelBorder);
    const int appHeight = appMargins.top() + rightHeight + appMargins.bottom() + PanelBorder;

    // Maker group: logo column, address, contact column; grows for a long address.
    const QMargins makerMargins = GB_Maker->contentsMargins();
    const int logoColumn = LogoSize + 2 * PanelBorder;
    const int addressLeft = makerMargins.left() + logoColumn;
    int contactWidth = MinContactWidth;
    // Only non-empty contact lines widen the column, each to its hint plus a border on both sides.
    for (const QLabel* line :
         {static_cast<QLabel*>(Label_Telephone), static_cast<QLabel*>(Label_Fax),
          static_cast<QLabel*>(lklContactEMail), static_cast<QLabel*>(lklContactWWW)})
        if (!line->text().isEmpty())
            contactWidth = std::max(contactWidth, line->sizeHint().width() + 2 * PanelBorder);
    // The address keeps at least a third of the group.
    contactWidth = std::min(contactWidth, (innerWidth - addressLeft) * 2 / 3);
    const int addressWidth =
        innerWidth - addressLeft - contactWidth - makerMargins.right() - PanelBorder;
    int makerGroupHeight = MakerHeight;
    // The address needs its wrapped height less half a text line. Only the part beyond the logo's
    // height grows the group.
    const int addressNeeds =
        WrappedHeight(Memo_Address, addressWidth, Memo_Address->toPlainText()) -
        textMetrics.height() / 2;
    int addressHeight = LogoSize;
    // An address needing 70 pixels beside a 56-pixel logo adds 14 to the group and makes the memo
    // 70 tall.
    if (addressNeeds > LogoSize) {
        makerGroupHeight += addressNeeds - LogoSize;
        addressHeight = addressNeeds;
    }
    // The group must hold its title and the logo whatever the font.
    makerGroupHeight =
        std::max(makerGroupHeight, makerMargins.top() + addressHeight + makerMargins.bottom());

    const int clientHeightNeeded = 2 * inset + appHeight + makerGroupHeight + ButtonRowHeight;
    // The window size is fixed here; the width is always ClientWidth and the height follows the
    // texts.
    setFixedSize(ClientWidth, clientHeightNeeded);
    PanelOuter->setGeometry(0, 0, ClientWidth, clientHeightNeeded);

    GB_Application->setGeometry(inset, inset, innerWidth, appHeight);
    Img_AP_Icon->move(appMargins.left() + PanelBorder, appMargins.top());
    const int top = appMargins.top();
    Label_Ap_Version->setGeometry(rightLeft, top, rightWidth / 2, versionLine);
    Label_Ap_Copyright->setGeometry(rightLeft + rightWidth / 2, top, rightWidth - rightWidth / 2,
                                    versionLine);
    // The description fills the rest of the text column below the version line.
    Memo_AP_Info->setGeometry(rightLeft, top + versionLine, rightWidth, rightHeight - versionLine);

    GB_Maker->setGeometry(inset, inset + appHeight, innerWidth, makerGroupHeight);
    Img_Logo->move(makerMargins.left() + PanelBorder, makerMargins.top());
    Memo_Address->setGeometry(addressLeft, makerMargins.top(), addressWidth, addressHeight);
    // Contact lines stack from the group's top, each at its hint height plus 2 pixels. Empty lines
    // are hidden and skipped, so the ones after them move up.
    int contactTop = makerMargins.top();
    const int contactLeft = addressLeft + addressWidth + PanelBorder;
    for (QLabel* line :
         {static_cast<QLabel*>(Label_Telephone), static_cast<QLabel*>(Label_Fax),
          static_cast<QLabel*>(lklContactEMail), static_cast<QLabel*>(lklContactWWW)}) {
        line->setVisible(!line->text().isEmpty());
        if (line->text().isEmpty())
            continue;
        const int lineHeight = line->sizeHint().height();
        line->setGeometry(contactLeft, contactTop, contactWidth - PanelBorder, lineHeight);
        contactTop += lineHeight + 2;
    }

    // The button row sits below both groups; FormShow places the buttons inside it.
    PanelButtons->setGeometry(inset, inset + appHeight + makerGroupHeight, innerWidth,
                              ButtonRowHeight);
}

// Runs on every show, so it follows OnInfoClick as set at that moment. Alone, Ok is centred in the
// row; with Info, Ok sits at the left and Info follows it. Both are centred vertically.
void TKX_FormAbout::FormShow() {
    const bool withInfo = static_cast<bool>(OnInfoClick);
    B_Info->setVisible(withInfo);
    const int rowWidth = PanelButtons->width();
    // Ok is at least 75 wide. Info is as wide as its text without the accelerator plus two "M"
    // widths, and never narrower than Ok.
    const int okWidth = std::max(B_Ok->sizeHint().width(), 75);
    const int buttonHeight = B_Ok->sizeHint().height();
    const int top = (ButtonRowHeight - buttonHeight) / 2;
    if (!withInfo) {
        B_Ok->setGeometry((rowWidth - okWidth) / 2, top, okWidth, buttonHeight);
    } else {
        const int gap = PanelBorder;
        B_Ok->setGeometry(gap, top, okWidth, buttonHeight);
        const int infoWidth = std::max(B_Info->fontMetrics().horizontalAdvance(
                                           StripAccel(B_Info->text()) + QStringLiteral("MM")),
                                       okWidth);
        B_Info->setGeometry(gap + okWidth + gap, top, infoWidth, buttonHeight);
    }
    // Focus goes to Ok so Enter and Space act on it.
    B_Ok->setFocus();
}

void TKX_FormAbout::showEvent(QShowEvent* Event) {
    FormShow();
    QDialog::showEvent(Event);
}

bool TKX_FormAbout::eventFilter(QObject* Watched, QEvent* Event) {
    // Memo_KeyPress: Esc in the address closes the window.
    if (Watched == Memo_Address && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        accept();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TKX_FormAbout::keyPressEvent(QKeyEvent* Event) {
    // Ok is also the cancel button: Esc closes with OK.
    if (Event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// The address is the link's shown text and the subject is the application title.
void TKX_FormAbout::lklContactEMailClick() {
    TWaitCursor wait;
    // No mail system is asked directly here: the desktop's mail program gets a new message.
    QDesktopServices::openUrl(QUrl(MailUrl(lklContactEMail->text(), ApplicationTitle())));
}

void TKX_FormAbout::lklContactWWWClick() {
    // The link's shown text is used as the URL as it stands.
    QDesktopServices::openUrl(QUrl(lklContactWWW->text()));
}

// Forwards the icon double click to OnIconDblClick when it is set; otherwise nothing happens.
void TKX_FormAbout::Img_AP_IconDblClick() {
    if (OnIconDblClick)
        OnIconDblClick();
}
