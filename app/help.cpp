#include "app/paths.h"
#include "app/vardel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace {

// The maker's web page, shown in the About box and opened from there.
const char maker_host[] = "www.brenwick.example";

} // namespace

void vardel::build_help_window()
{
    view = new QTextBrowser;
    view->setOpenExternalLinks(true);
    view->setSource(QUrl::fromLocalFile(runtime_file(QStringLiteral("Beschreibung_Vardel.html"))));
    view->setWindowTitle(tr("Hilfe Vardel"));
    view->resize(640, 560);
    connect(actionBeschreibung, &QAction::triggered, view, &QWidget::show);
}

void vardel::about()
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(QPixmap(runtime_file(QStringLiteral("data/brenwick_logo.png"))));
    box->setWindowTitle(tr("Über Vardel"));
    box->setInformativeText(QStringLiteral(" \n\n\n\n\n\n "));
    auto *title = new QLabel(box);
    title->setGeometry(15, 75, 500, 50);
    QFont font = title->font();
    font.setPointSize(13);
    title->setFont(font);
    title->setText(tr("Tessaro Vardel\nVersion 1.0.3"));
    auto *link = new QPushButton(box);
    link->setFlat(true);
    link->setText(QString::fromLatin1(maker_host));
    link->setGeometry(10, 130, 100, 20);
    connect(link, &QPushButton::clicked, this, &vardel::open_about_link);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    box->open(); // modal, but no nested event loop
}

void vardel::open_about_link()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + QString::fromLatin1(maker_host)));
}
