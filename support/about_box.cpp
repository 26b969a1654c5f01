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
#include "support/utilities.h"
#include "support/wait_cursor.h"

namespace {

constexpr int ClientWidth = 425;
constexpr int ClientHeight = 264;
constexpr int OuterBorder = 6;
constexpr int PanelBorder = 4; // inside each group box, around its columns
constexpr int IconSize = 32;
constexpr int LogoSize = 56;
constexpr int MakerHeight = 83;
constexpr int ButtonRowHeight = 34;
constexpr int MinContactWidth = 120;

QIcon ProgramIcon() {
    const QString Resource = QStringLiteral(":/icons/pelo.svg");
    if (QFile::exists(Resource))
        return QIcon(Resource);
    return QApplication::windowIcon();
}

// The maker's logo: its initial on a rounded square.
QPixmap MakerLogo(const QFont& Font, qreal Ratio) {
    QPixmap Logo(QSize(LogoSize, LogoSize) * Ratio);
    Logo.setDevicePixelRatio(Ratio);
    Logo.fill(Qt::transparent);
    QPainter Painter(&Logo);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(QColor(0x2a, 0x5d, 0x8f));
    Painter.setPen(Qt::NoPen);
    Painter.drawRoundedRect(QRectF(2, 2, LogoSize - 4, LogoSize - 4), 10, 10);
    QFont Big = Font;
    Big.setBold(true);
    Big.setPixelSize(34);
    Painter.setFont(Big);
    Painter.setPen(Qt::white);
    Painter.drawText(QRectF(0, 0, LogoSize, LogoSize), Qt::AlignCenter,
                     QString(QLatin1Char(MakerName[0])));
    return Logo;
}

QPlainTextEdit* NewMemo(QWidget* Parent) {
    auto* Memo = new QPlainTextEdit(Parent);
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->document()->setDocumentMargin(1);
    QPalette Palette = Memo->palette();
    Palette.setColor(QPalette::Base, Palette.color(QPalette::Button));
    Memo->setPalette(Palette);
    Memo->viewport()->setCursor(Qt::ArrowCursor);
    return Memo;
}

// The window's own font with every property set, so that parts inside the bold group boxes do
// not inherit the groups' font.
QFont PlainFont(const QFont& Base) {
    QFont Font = Base;
    Font.setBold(false);
    Font.setItalic(false);
    if (Base.pixelSize() > 0)
        Font.setPixelSize(Base.pixelSize());
    else
        Font.setPointSizeF(Base.pointSizeF());
    Font.setFamilies(Base.families().isEmpty() ? QStringList{Base.family()} : Base.families());
    return Font;
}

QFont GroupFont(const QFont& Base) {
    QFont Font = Base;
    Font.setBold(true);
    Font.setPixelSize(15);
    return Font;
}

// Height of Text wrapped in a memo Width pixels wide.
int WrappedHeight(const QPlainTextEdit* Memo, int Width, const QString& Text) {
    const int Margin = static_cast<int>(2 * Memo->document()->documentMargin());
    const QFontMetrics Metrics(Memo->font());
    return Metrics
               .boundingRect(QRect(0, 0, std::max(Width - Margin, 1), 1000000), Qt::TextWordWrap,
                             Text)
               .height() +
           Margin;
}

} // namespace

TKX_FormAbout::TKX_FormAbout(QWidget* Parent) : QDialog(Parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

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
    Memo_AP_Info->setFocusPolicy(Qt::NoFocus);
    for (QWidget* Part :
         {static_cast<QWidget*>(Label_Ap_Version), static_cast<QWidget*>(Label_Ap_Copyright),
          static_cast<QWidget*>(Memo_AP_Info)})
        Part->setFont(PlainFont(font()));

    GB_Maker = new QGroupBox(PanelOuter);
    GB_Maker->setFont(GroupFont(font()));
    Img_Logo = new QLabel(GB_Maker);
    Memo_Address = NewMemo(GB_Maker);
    Memo_Address->installEventFilter(this);
    Label_Telephone = new QLabel(GB_Maker);
    Label_Fax = new QLabel(GB_Maker);
    lklContactEMail = new TKX_LinkLabel(GB_Maker);
    lklContactWWW = new TKX_LinkLabel(GB_Maker);
    for (TKX_LinkLabel* Link : {lklContactEMail, lklContactWWW}) {
        Link->SetColorEnabled(palette().color(QPalette::WindowText));
        Link->SetColorDisabled(Qt::gray);
        Link->SetColorHot(Qt::blue);
        Link->SetShowAccelChar(false);
    }
    for (QWidget* Part :
         {static_cast<QWidget*>(Memo_Address), static_cast<QWidget*>(Label_Telephone),
          static_cast<QWidget*>(Label_Fax), static_cast<QWidget*>(lklContactEMail),
          static_cast<QWidget*>(lklContactWWW)})
        Part->setFont(PlainFont(font()));

    PanelButtons = new QFrame(PanelOuter);
    B_Ok = new QPushButton(QStringLiteral("&Ok"), PanelButtons);
    B_Ok->setDefault(true);
    B_Info = new QPushButton(QStringLiteral("&Info"), PanelButtons);
    B_Info->hide();

    connect(B_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Info, &QPushButton::clicked, this, [this] {
        if (OnInfoClick)
            OnInfoClick();
    });
    connect(lklContactEMail, &TKX_LinkLabel::clicked, this, &TKX_FormAbout::lklContactEMailClick);
    connect(lklContactWWW, &TKX_LinkLabel::clicked, this, &TKX_FormAbout::lklContactWWWClick);
    connect(Img_AP_Icon, &TKX_ImageLabel::doubleClicked, this, &TKX_FormAbout::Img_AP_IconDblClick);

    FormCreate();
}

TKX_FormAbout::~TKX_FormAbout() = default;

QString TKX_FormAbout::MailUrl(const QString& Address, const QString& Subject) {
    QUrl Url;
    Url.setScheme(QStringLiteral("mailto"));
    Url.setPath(Address);
    QUrlQuery Query;
    Query.addQueryItem(QStringLiteral("subject"),
                       QString::fromLatin1(QUrl::toPercentEncoding(Subject)));
    Url.setQuery(Query);
    return Url.toString(QUrl::FullyEncoded);
}

void TKX_FormAbout::FormCreate() {
    TWaitCursor Wait;
    const int Language = CatalogueLanguage();
    setWindowTitle(Language == clPortuguese || Language == clSpanish ? QStringLiteral("Sobre")
                                                                     : QStringLiteral("About"));
    const QIcon Icon = ProgramIcon();
    setWindowIcon(Icon);
    Img_AP_Icon->setPixmap(Icon.pixmap(QSize(IconSize, IconSize), devicePixelRatio()));
    Img_AP_Icon->setFixedSize(IconSize, IconSize);
    GB_Application->setTitle(u' ' + ApplicationTitle() + u' ');

    QList<TVersionItem> Items{{QStringLiteral("Comments"), QString()},
                              {QStringLiteral("CompanyName"), QString()},
                              {QStringLiteral("LegalCopyright"), QString()},
                              {QStringLiteral("CopyrightYear"), QString()}};
    const QString Program = QCoreApplication::applicationFilePath();
    if (ReadVersionStrings(Program, Items)) {
        Label_Ap_Version->setText(CatalogueText(ctVersion) + u' ' + ProgramFileVersion());
        QString Copyright = Items[2].Value;
        if (Copyright.isEmpty())
            Copyright = QStringLiteral("© ") + QString::fromUtf8(MakerName);
        if (!Items[3].Value.isEmpty())
            Copyright += u' ' + Items[3].Value;
        Label_Ap_Copyright->setText(Copyright);
        Memo_AP_Info->setPlainText(SemicolonsToLines(Items[0].Value).replace(u'\r', u'\n'));
    }

    GB_Maker->setTitle(QString::fromUtf8(MakerCompanyName));
    Img_Logo->setPixmap(MakerLogo(font(), devicePixelRatio()));
    Img_Logo->setFixedSize(LogoSize, LogoSize);
    Memo_Address->setPlainText(QString::fromUtf8(MakerAddress));
    Label_Telephone->setText(QString::fromUtf8(MakerTelephone));
    Label_Fax->setText(QString::fromUtf8(MakerFax));
    lklContactWWW->setText(QString::fromUtf8(MakerWebAddress));
    lklContactEMail->setText(QString::fromUtf8(MakerEMail));

    LayoutParts();
    // Centred on the screen, not over the window that opens it.
    const QRect WorkArea = GetWorkArea();
    if (WorkArea.isValid())
        move(WorkArea.center() - QPoint(width() / 2, height() / 2));
}

void TKX_FormAbout::LayoutParts() {
    const QFontMetrics TextMetrics(Memo_Address->font());
    const int Inset = OuterBorder + PanelOuter->frameWidth();
    const int InnerWidth = ClientWidth - 2 * Inset;

    // Application group: icon column, then the version line over the description.
    const QMargins AppMargins = GB_Application->contentsMargins();
    const int IconColumn = IconSize + 2 * PanelBorder;
    const int RightLeft = AppMargins.left() + IconColumn;
    const int RightWidth = InnerWidth - RightLeft - AppMargins.right() - PanelBorder;
    const int VersionLine = QFontMetrics(Label_Ap_Version->font()).height() + 2;
    const int InfoHeight = WrappedHeight(Memo_AP_Info, RightWidth, Memo_AP_Info->toPlainText()) + 6;
    const int RightHeight = std::max(InfoHeight + VersionLine, IconSize + PanelBorder);
    const int AppHeight = AppMargins.top() + RightHeight + AppMargins.bottom() + PanelBorder;

    // Maker group: logo column, address, contact column; grows for a long address.
    const QMargins MakerMargins = GB_Maker->contentsMargins();
    const int LogoColumn = LogoSize + 2 * PanelBorder;
    const int AddressLeft = MakerMargins.left() + LogoColumn;
    int ContactWidth = MinContactWidth;
    for (const QLabel* Line :
         {static_cast<QLabel*>(Label_Telephone), static_cast<QLabel*>(Label_Fax),
          static_cast<QLabel*>(lklContactEMail), static_cast<QLabel*>(lklContactWWW)})
        if (!Line->text().isEmpty())
            ContactWidth = std::max(ContactWidth, Line->sizeHint().width() + 2 * PanelBorder);
    // The address keeps at least a third of the group.
    ContactWidth = std::min(ContactWidth, (InnerWidth - AddressLeft) * 2 / 3);
    const int AddressWidth =
        InnerWidth - AddressLeft - ContactWidth - MakerMargins.right() - PanelBorder;
    int MakerGroupHeight = MakerHeight;
    const int AddressNeeds =
        WrappedHeight(Memo_Address, AddressWidth, Memo_Address->toPlainText()) -
        TextMetrics.height() / 2;
    int AddressHeight = LogoSize;
    if (AddressNeeds > LogoSize) {
        MakerGroupHeight += AddressNeeds - LogoSize;
        AddressHeight = AddressNeeds;
    }
    // The group must hold its title and the logo whatever the font.
    MakerGroupHeight =
        std::max(MakerGroupHeight, MakerMargins.top() + AddressHeight + MakerMargins.bottom());

    const int ClientHeightNeeded = 2 * Inset + AppHeight + MakerGroupHeight + ButtonRowHeight;
    setFixedSize(ClientWidth, ClientHeightNeeded);
    PanelOuter->setGeometry(0, 0, ClientWidth, ClientHeightNeeded);

    GB_Application->setGeometry(Inset, Inset, InnerWidth, AppHeight);
    Img_AP_Icon->move(AppMargins.left() + PanelBorder, AppMargins.top());
    const int Top = AppMargins.top();
    Label_Ap_Version->setGeometry(RightLeft, Top, RightWidth / 2, VersionLine);
    Label_Ap_Copyright->setGeometry(RightLeft + RightWidth / 2, Top, RightWidth - RightWidth / 2,
                                    VersionLine);
    Memo_AP_Info->setGeometry(RightLeft, Top + VersionLine, RightWidth, RightHeight - VersionLine);

    GB_Maker->setGeometry(Inset, Inset + AppHeight, InnerWidth, MakerGroupHeight);
    Img_Logo->move(MakerMargins.left() + PanelBorder, MakerMargins.top());
    Memo_Address->setGeometry(AddressLeft, MakerMargins.top(), AddressWidth, AddressHeight);
    int ContactTop = MakerMargins.top();
    const int ContactLeft = AddressLeft + AddressWidth + PanelBorder;
    for (QLabel* Line :
         {static_cast<QLabel*>(Label_Telephone), static_cast<QLabel*>(Label_Fax),
          static_cast<QLabel*>(lklContactEMail), static_cast<QLabel*>(lklContactWWW)}) {
        Line->setVisible(!Line->text().isEmpty());
        if (Line->text().isEmpty())
            continue;
        const int LineHeight = Line->sizeHint().height();
        Line->setGeometry(ContactLeft, ContactTop, ContactWidth - PanelBorder, LineHeight);
        ContactTop += LineHeight + 2;
    }

    PanelButtons->setGeometry(Inset, Inset + AppHeight + MakerGroupHeight, InnerWidth,
                              ButtonRowHeight);
}

void TKX_FormAbout::FormShow() {
    const bool WithInfo = static_cast<bool>(OnInfoClick);
    B_Info->setVisible(WithInfo);
    const int RowWidth = PanelButtons->width();
    const int OkWidth = std::max(B_Ok->sizeHint().width(), 75);
    const int ButtonHeight = B_Ok->sizeHint().height();
    const int Top = (ButtonRowHeight - ButtonHeight) / 2;
    if (!WithInfo) {
        B_Ok->setGeometry((RowWidth - OkWidth) / 2, Top, OkWidth, ButtonHeight);
    } else {
        const int Gap = PanelBorder;
        B_Ok->setGeometry(Gap, Top, OkWidth, ButtonHeight);
        const int InfoWidth = std::max(B_Info->fontMetrics().horizontalAdvance(
                                           StripAccel(B_Info->text()) + QStringLiteral("MM")),
                                       OkWidth);
        B_Info->setGeometry(Gap + OkWidth + Gap, Top, InfoWidth, ButtonHeight);
    }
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

void TKX_FormAbout::lklContactEMailClick() {
    TWaitCursor Wait;
    // No mail system is asked directly here: the desktop's mail program gets a new message.
    QDesktopServices::openUrl(QUrl(MailUrl(lklContactEMail->text(), ApplicationTitle())));
}

void TKX_FormAbout::lklContactWWWClick() {
    QDesktopServices::openUrl(QUrl(lklContactWWW->text()));
}

void TKX_FormAbout::Img_AP_IconDblClick() {
    if (OnIconDblClick)
        OnIconDblClick();
}
