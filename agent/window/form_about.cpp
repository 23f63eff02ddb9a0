/*
 * Builds the modal about box: a bold title, a version line, three link labels in a form layout, a
 * read-only credits text and a default Ok button, stacked top to bottom in one vertical layout.
 * Every link is made by LinkLabel, which puts the HTML-escaped text in an anchor and opens the
 * link itself through QDesktopServices. The widgets are kept in members so callers can reach them
 * through the header's accessors. All of them are children of the dialog, which deletes them with
 * it.
 */
#include "agent/window/form_about.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zelvaro {
namespace {

// A label that opens `url` when clicked (web links in the browser, mailto: in the
// user's mail program).
QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Both the URL and the text are escaped before going into the markup, so a character such as &
    // or < in either one cannot break the anchor.
    label->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening off, the label only emits linkActivated, so the lambda below is the
    // one place that opens a link.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

constexpr const char* kCredits =
    "Zelvaro Agent is built on the work of others, with thanks:\n"
    "Qt (widgets, networking and the tray icon), PCRE2 (the filter expressions), "
    "and the writers of the lyric sites the filters read.";

}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Zelvaro"));
    resize(370, 241);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Zelvaro Agent"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    version_ = new QLabel(this);
    // ZELVARO_VERSION is a plain char string macro, so it is read as Latin-1 before being put into
    // the translated pattern.
    version_->setText(tr("Version %1").arg(QLatin1String(ZELVARO_VERSION)));
    layout->addWidget(version_);

    auto* links = new QFormLayout;
    homePage_ =
        LinkLabel(QString::fromLatin1(kHomePageUrl), QString::fromLatin1(kHomePageUrl), this);
    forum_ = LinkLabel(QString::fromLatin1(kForumUrl), QString::fromLatin1(kForumUrl), this);
    // The row shows the bare address, but clicking it activates the mailto: URL.
    email_ =
        LinkLabel(QString::fromLatin1(kSupportAddress), QString::fromLatin1(kSupportMailUrl), this);
    links->addRow(tr("Homepage:"), homePage_);
    links->addRow(tr("Forum:"), forum_);
    links->addRow(tr("Email:"), email_);
    layout->addLayout(links);

    auto* credits = new QPlainTextEdit(this);
    credits->setPlainText(QString::fromLatin1(kCredits));
    credits->setReadOnly(true);
    credits->setFrameShape(QFrame::NoFrame);
    // With no frame and no background fill, the credits look like part of the dialog rather than
    // an input box.
    credits->viewport()->setAutoFillBackground(false);
    layout->addWidget(credits);

    ok_ = new QPushButton(tr("&Ok"), this);
    // As the default button, Ok is also triggered by Enter anywhere in the dialog, which ends in
    // accept().
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok_, 0, Qt::AlignHCenter);
    // Escape (the cancel button's key) closes the box as well, through QDialog::reject.
}

}  // namespace zelvaro
